#pragma once
// The port choice's list as the operator meets it: beside each COM number that has a device, what
// the system says the device is, and the port of the last successful connect chosen at start.
// The descriptions show in the popup only: the items' texts, and so the field, stay "COMn".
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QComboBox;

namespace zumir {

class ConsolePort;
struct CheckTimes;
struct PortDescription;

// "COMn — product, manufacturer (serial) — device", leaving out what the system does not say.
QString PortItemText(int number, const PortDescription& description);

// Shows an item of the port list by its description when it has one.
class PortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The item's description, where the item has a device.
    static constexpr int kDescriptionRole = Qt::UserRole + 1;

    // The text the popup shows for the item.
    static QString ShownText(const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Keeps the descriptions of the 30 port items of box up to date: on Refresh, and each time the
// operator opens the popup, as adapters come and go while the window is open.
class PortList : public QObject {
public:
    // Owned by box.
    PortList(QComboBox& box, ConsolePort& port);

    void Refresh();
    // Chooses the port RememberedPort names, when its device is present; otherwise leaves the
    // choice as it is.
    void ChooseRemembered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox& box_;
    ConsolePort& port_;
};

// The number n of the "COMn" of the last successful connect, 0 when none is remembered. Kept in
// zumir-setup.conf of the program's settings folder; where that name is no regular file (a FIFO,
// a folder, a device) nothing is read from it or written to it.
int RememberedPort();
void RememberPort(int number);
// Whether "Записать" checks the write by reading it back ("Проверять запись"), kept in the same
// file (check/enabled); on when nothing is kept.
bool RememberedCheck();
void RememberCheck(bool on);
// The check's pause and the start limit of its read back, from check/pause_ms and
// check/start_limit_ms of the same file, whole milliseconds (pause 0..60000, limit
// 100..600000); a value missing or out of its range gives the default, and a plain log line
// for one that is there and wrong is added to faults.
CheckTimes ConfiguredCheckTimes(QStringList* faults = nullptr);

// The site of the last successful connect, kept beside its port; empty for none.
QString RememberedSite();
void RememberSite(const QString& site);
// The log's line that says the settings file is ignored, being no regular file; null when it is
// one or there is none.
QString IgnoredSettingsText();

} // namespace zumir
