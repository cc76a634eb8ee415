#include "tests/support/FormFixture.h"

#include "app/SpinEdit.h"
#include "log/EventLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <qpa/qplatformwindow.h>

namespace zumir::test {

namespace {
ScopedPortsFolder* g_activePorts = nullptr;
// The toolkit's own title rule, which every platform window applies; offscreen keeps no title.
struct PlatformTitle : QPlatformWindow {
    using QPlatformWindow::formatWindowTitle;
};
// The fixture whose window LogLines reads.
FormFixture* g_activeFixture = nullptr;
} // namespace

ScopedPortsFolder::ScopedPortsFolder() {
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    previous_ = qgetenv("XDG_CONFIG_HOME");
    QDir(dir_.path()).mkpath(QStringLiteral("zumir/ports"));
    // An empty ports folder counts as none; a placeholder keeps this one in force.
    QFile placeholder(Path() + QStringLiteral("/placeholder"));
    placeholder.open(QIODevice::WriteOnly);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    // Windows keeps the remembered port in %LOCALAPPDATA%\zumir: there it is this folder too.
    hadLocalAppData_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
    previousLocalAppData_ = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QFile::encodeName(QDir::toNativeSeparators(dir_.path())));
    outer_ = g_activePorts;
    g_activePorts = this;
}

ScopedPortsFolder::~ScopedPortsFolder() {
    g_activePorts = outer_;
    if (hadPrevious_)
        qputenv("XDG_CONFIG_HOME", previous_);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (hadLocalAppData_)
        qputenv("LOCALAPPDATA", previousLocalAppData_);
    else
        qunsetenv("LOCALAPPDATA");
}

QString ScopedPortsFolder::Path() const {
    return dir_.filePath(QStringLiteral("zumir/ports"));
}

ScopedPortsFolder* ScopedPortsFolder::Active() {
    return g_activePorts;
}

ShownConfiguration Snapshot(TForm1& form) {
    ShownConfiguration shown;
    shown.count = form.SpinEdit1->Text();
    for (int row = 1; row <= kRowCount; ++row) {
        QStringList texts;
        for (int col = kTypeColumn; col <= kNameColumn; ++col)
            texts << form.State().Table.Cells().Text(col, row);
        shown.rows << texts;
        shown.types.push_back(form.State().Table.RowTypes()[row]);
    }
    shown.present = form.CheckBox2->isChecked();
    shown.second = form.CheckBox1->isChecked();
    shown.secondVisible = form.CheckBox1->isVisible();
    shown.buttons = form.Edit1->text();
    return shown;
}

QString ShownTitle(const QWidget& window) {
    return PlatformTitle::formatWindowTitle(window.windowTitle(), QStringLiteral(" — "));
}

QStringList LogLines() {
    return SplitLogLines(g_activeFixture->form->Log().View().Text());
}

bool WaitUntilActive(QWidget* window, int timeoutMs) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

void RespondToModal(const std::function<void()>& action,
                    const std::function<void(QWidget*)>& respond) {
    // Polls for the modal widget from the nested event loop that the dialog runs.
    auto* timer = new QTimer;
    bool handled = false;
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (handled)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            handled = true;
            WaitUntilActive(modal);
            respond(modal);
        }
    });
    timer->start(10);
    action();
    delete timer;
}

QString CaptureErrorBox(const std::function<void()>& action) {
    // Only the first error box (a message box with "OK") is answered: a window before it (the
    // differences of a write, a file dialog's question) is left to whoever answers it.
    QString message;
    QTimer timer;
    bool handled = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (handled || !box || !box->button(QMessageBox::Ok))
            return;
        handled = true;
        message = box->text();
        if (message.isNull())
            message = QStringLiteral("");
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    timer.start(10);
    action();
    return message;
}

FormFixture::FormFixture(bool show) {
    Create(*machine, show);
}

FormFixture::FormFixture(SerialSystem& serial, bool show) {
    Create(serial, show);
}

void FormFixture::Create(SerialSystem& serial, bool show) {
    if (!ScopedPortsFolder::Active())
        portsFolder.emplace();
    g_activeFixture = this;
    startupError = CaptureErrorBox([&] { form = std::make_unique<TForm1>(state, serial); });
    if (show) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
    }
}

FormFixture::~FormFixture() {
    if (g_activeFixture == this)
        g_activeFixture = nullptr;
    // The window is destroyed without the close sequence: no "log.txt" is written by teardown.
    // Its port goes with it, so a port a test left open is not carried into the next one.
    form.reset();
}

} // namespace zumir::test
