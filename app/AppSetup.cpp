#include "app/AppSetup.h"

#include "platform/Regional.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace zumir {

QFont WindowFont() {
    static const bool loaded = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return true;
        const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        return QFile::exists(wineTahoma) && QFontDatabase::addApplicationFont(wineTahoma) >= 0;
    }();
    Q_UNUSED(loaded);
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QIcon ProgramIcon() {
    QIcon icon(QStringLiteral(":/icons/zumir-setup.svg"));
    icon.addFile(QStringLiteral(":/icons/zumir-setup.png"));
    return icon;
}

void SetUpApplication() {
    UseRegionalFormats();
    QApplication::setApplicationName(QStringLiteral("zumir-setup"));
    QApplication::setWindowIcon(ProgramIcon());

    // Every text the operator sees is Russian, the toolkit's own too, whatever the locale.
    // The application object owns the translator, so it lives exactly as long as the toolkit uses
    // it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;

    QApplication::setFont(WindowFont());
}

} // namespace zumir
