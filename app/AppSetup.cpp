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
namespace {

// Tahoma 8 pt is the window's font. Where the system has no Tahoma, Wine's metric-compatible one
// is taken when installed, else the closest sans-serif face.
QFont WindowFont() {
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        if (QFile::exists(wineTahoma))
            QFontDatabase::addApplicationFont(wineTahoma);
    }
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

void SetUpApplication() {
    UseRegionalFormats();
    QApplication::setApplicationName(QStringLiteral("zumir-setup"));
    QApplication::setApplicationDisplayName(QStringLiteral("Настройка пульта ЗУМИР"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zumir-setup.svg")));

    // Every text the operator sees is Russian, the toolkit's own too, whatever the locale.
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    QApplication::setFont(WindowFont());
}

} // namespace zumir
