/*
 * Shows the step, byte count and remaining wait of a running exchange, and turns Escape, the close
 * button and the cancel button into one cancel request. SetTexts only stores wording; the labels
 * change at the next ShowProgress, so new texts must be set before it. Nothing here closes the
 * window: its owner does that once the exchange is over.
 */
#include "app/ExchangeDialog.h"

#include "link/ConsoleExchange.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zumir {

ExchangeDialog::ExchangeDialog(const QString& doing, const QString& bytesText, QWidget* parent)
    : QDialog(parent), doingText_(doing), bytesText_(bytesText) {
    setWindowTitle(Title());
    setObjectName(QStringLiteral("ExchangeDialog"));
    doing_ = new QLabel(doing, this);
    bytes_ = new QLabel(this);
    timeLeft_ = new QLabel(this);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Disabled before the signal goes out: the disabled button also marks that cancelling was
        // already requested, so no second request follows.
        cancel_->setEnabled(false);
        emit CancelRequested();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(doing_);
    layout->addWidget(bytes_);
    layout->addWidget(timeLeft_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void ExchangeDialog::SetTexts(const QString& doing, const QString& bytesText) {
    doingText_ = doing;
    bytesText_ = bytesText;
}

QString ExchangeDialog::Title() {
    return QStringLiteral("Обмен с пультом");
}

void ExchangeDialog::ShowProgress(int attempt, std::size_t bytes, std::size_t total,
                                  std::optional<long long> msLeft) {
    doing_->setText(
        attempt > 0
            ? QStringLiteral("%1, попытка %2 из %3").arg(doingText_).arg(attempt).arg(kReadAttempts)
            : doingText_);
    bytes_->setText(bytesText_.arg(bytes).arg(total));
    timeLeft_->setText(
        msLeft ? QStringLiteral("Ожидание прекратится через %1").arg(TimeLeftText(*msLeft))
               : QStringLiteral("Ожидание не ограничено по времени"));
}

void ExchangeDialog::reject() {
    // QDialog::reject is deliberately not called, since it would hide the window while the
    // exchange still runs.
    if (cancel_->isEnabled())
        cancel_->click();
}

} // namespace zumir
