/*
 * Labels the COM items of a combo box with the devices behind them, and keeps the last port, site
 * and window place in the program's settings. Refresh stores each description in its item under a
 * separate role, which the delegate paints in the popup; the event filter runs it just before the
 * popup opens. The remembering functions work in pairs over shared keys, and each first checks
 * that the settings are usable: if not, reading yields the empty result and writing does nothing.
 */
#include "app/PortList.h"

#include "app/WindowPlace.h"
#include "files/ProgramSettings.h"

#include "link/SerialPort.h"
#include "platform/FileAccess.h"
#include "platform/MachineSerial.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace zumir {

namespace {

const QString kDash = QStringLiteral(" — ");

const QString kPortKey = QStringLiteral("port/last");
const QString kSiteKey = QStringLiteral("port/site");
// The window's inside (without the frame) when it was last neither maximised nor full screen,
// and whether it was maximised.
const QString kWindowGeometryKey = QStringLiteral("window/geometry");
const QString kWindowMaximizedKey = QStringLiteral("window/maximized");

} // namespace

// Product "Adapter", manufacturer "Works", serial "A1" and device "ttyUSB0" on port 3 give "COM3 —
// Adapter, Works (A1) — ttyUSB0". A manufacturer already contained in the product, compared with
// case, is not repeated.
QString PortItemText(int number, const PortDescription& description) {
    QString what = description.product;
    if (!description.manufacturer.isEmpty() && !what.contains(description.manufacturer))
        what += (what.isEmpty() ? QString() : QStringLiteral(", ")) + description.manufacturer;
    if (!description.serial.isEmpty())
        what +=
            (what.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' + description.serial + u')';
    QStringList parts{QStringLiteral("COM%1").arg(number)};
    for (const QString& part : {what, description.device})
        if (!part.isEmpty())
            parts << part;
    return parts.join(kDash);
}

// Both painting and the width measurement in Refresh go through here, so the popup is measured by
// the text it really shows.
QString PortItemDelegate::ShownText(const QModelIndex& index) {
    const QString description = index.data(kDescriptionRole).toString();
    return description.isEmpty() ? index.data(Qt::DisplayRole).toString() : description;
}

void PortItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // This has to follow the base call, which fills in the item's display text.
    option->text = ShownText(index);
}

// The port is held by reference and asked again at each popup, so it must outlive the box. In an
// editable box the keys reach the line edit first, hence the second filter.
PortList::PortList(QComboBox& box, ConsolePort& port) : QObject(&box), box_(box), port_(port) {
    box.setItemDelegate(new PortItemDelegate(&box));
    box.installEventFilter(this);
    if (box.lineEdit())
        box.lineEdit()->installEventFilter(this);
}

void PortList::Refresh() {
    QAbstractItemView* view = box_.view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    // Item n - 1 must stand for COMn; a box with fewer items than ports is filled only as far as
    // it goes.
    for (int n = 1; n <= kPortCount && n <= box_.count(); ++n) {
        const std::optional<PortDescription> description = port_.DescribePort(n);
        const QString text = description ? PortItemText(n, *description) : QString();
        // An empty text is stored too: it clears the description of an adapter since unplugged,
        // and the item shows its plain name again.
        box_.setItemData(n - 1, text, PortItemDelegate::kDescriptionRole);
        widest = std::max(widest, metrics.horizontalAdvance(PortItemDelegate::ShownText(
                                      box_.model()->index(n - 1, box_.modelColumn()))));
    }
    // The popup is as wide as the field unless its view asks for more: wide enough for the
    // longest description, with room for the item margins and the scroll bar.
    const int margins = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    // Set anew each time, so the minimum also shrinks once a long description is gone.
    view->setMinimumWidth(widest + margins + view->verticalScrollBar()->sizeHint().width());
}

void PortList::ChooseRemembered() {
    const int number = RememberedPort();
    // A remembered 0 fails the first test, so the port is asked only about numbers that have an
    // item.
    if (number >= 1 && number <= kPortCount && number <= box_.count() && port_.DescribePort(number))
        box_.setCurrentIndex(number - 1);
}

bool PortList::eventFilter(QObject* watched, QEvent* event) {
    // Before the box handles what opens its popup: a press on the box (its arrow), F4, Alt+Up
    // and Alt+Down.
    bool opens = false;
    // Only a press on the box itself counts, as one in the line edit just places the text cursor.
    if (event->type() == QEvent::MouseButtonPress && watched == &box_) {
        opens = true;
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Up and Down without Alt change the choice without opening the popup, so they need no
        // refresh.
        opens =
            key->key() == Qt::Key_F4 || ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                                         key->modifiers().testFlag(Qt::AltModifier));
    }
    if (opens)
        Refresh();
    // The base returns false, so the event still reaches the box, which then opens the popup with
    // fresh descriptions.
    return QObject::eventFilter(watched, event);
}

QString IgnoredSettingsText() {
    FileStatus status;
    // When no status can be had there is nothing to report, the same as for a regular file.
    if (StatusOfPath(ProgramSettingsPath(), status) != 0 || status.regular)
        return {};
    return QStringLiteral("Файл настроек %1 — не обычный файл: не читается, последний порт не "
                          "запоминается")
        .arg(QDir::toNativeSeparators(ProgramSettingsPath()));
}

int RememberedPort() {
    if (!ProgramSettingsUsable())
        return 0;
    const int number = PortNumberOf(ProgramSettings().value(kPortKey).toString());
    // The stored text may have been edited by hand, so a number outside the port range counts as
    // none and callers need no check of their own against the upper limit.
    return number >= 1 && number <= kPortCount ? number : 0;
}

void RememberPort(int number) {
    if (!ProgramSettingsUsable())
        return;
    QSettings settings = ProgramSettings();
    settings.setValue(kPortKey, QStringLiteral("COM%1").arg(number));
}

QString RememberedSite() {
    if (!ProgramSettingsUsable())
        return {};
    return ProgramSettings().value(kSiteKey).toString();
}

void RememberSite(const QString& site) {
    if (!ProgramSettingsUsable())
        return;
    QSettings settings = ProgramSettings();
    settings.setValue(kSiteKey, site);
}

std::optional<KeptWindowPlace> RememberedWindowPlace() {
    if (!ProgramSettingsUsable())
        return std::nullopt;
    const QSettings settings = ProgramSettings();
    const QRect normal = settings.value(kWindowGeometryKey).toRect();
    // A missing or unreadable rectangle comes back invalid, and then the maximised flag is not
    // used either.
    if (!normal.isValid())
        return std::nullopt;
    return KeptWindowPlace{normal, settings.value(kWindowMaximizedKey).toBool()};
}

void RememberWindowPlace(const KeptWindowPlace& place) {
    if (!ProgramSettingsUsable())
        return;
    QSettings settings = ProgramSettings();
    // The normal rectangle is kept even for a maximised window, so that it has a size to return
    // to.
    settings.setValue(kWindowGeometryKey, place.normal);
    settings.setValue(kWindowMaximizedKey, place.maximized);
}

} // namespace zumir
