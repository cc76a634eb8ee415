#include "tests/support/FormFixture.h"

#include "model/AddressTable.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QAbstractButton>

namespace zumir::test {

void ResetRunState() {
    ConfigImage.fill(0);
    RowTypes.fill(0);
    for (int row = 0; row < kTableRows; ++row)
        for (int col = 0; col < kTableColumns; ++col)
            TableCellStore.SetText(col, row, QString());
    Selection = SelectionRecord{};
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
            respond(modal);
        }
    });
    timer->start(10);
    action();
    delete timer;
}

QString CaptureErrorBox(const std::function<void()>& action) {
    QString message;
    RespondToModal(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        message = box->text();
        if (message.isNull())
            message = QStringLiteral("");
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    return message;
}

FormFixture::FormFixture(bool show) {
    ResetRunState();
    startupError = CaptureErrorBox([&] { form = std::make_unique<TForm1>(); });
    Form1 = form.get();
    if (show) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
    }
}

FormFixture::~FormFixture() {
    if (Form1 == form.get())
        Form1 = nullptr;
    // The window is destroyed without the close sequence: no "log.txt" is written by teardown.
    form.reset();
}

} // namespace zumir::test
