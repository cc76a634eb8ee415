#pragma once
// "Обмен с пультом": opens over the main window when an exchange with the console has not ended
// within a second; says what is being done and how far it has come, and offers "Отмена".
#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>

class QLabel;
class QPushButton;

namespace zumir {

class ExchangeDialog : public QDialog {
    Q_OBJECT

public:
    // doing: what is being done; bytesText: how the byte count reads, with %1 the bytes so far
    // and %2 the whole.
    ExchangeDialog(const QString& doing, const QString& bytesText, QWidget* parent);

    // What is being done now, for an exchange of several steps.
    void SetTexts(const QString& doing, const QString& bytesText);
    // attempt 0 shows none; msLeft none: the wait has no limit.
    void ShowProgress(int attempt, std::size_t bytes, std::size_t total,
                      std::optional<long long> msLeft);
    QPushButton* CancelButton() const { return cancel_; }

    // "Обмен с пультом".
    static QString Title();

signals:
    // Once, at the first press of "Отмена" (Escape and the window's close button press it too).
    void CancelRequested();

public slots:
    // The window stays open until the exchange ends: a close request presses "Отмена".
    void reject() override;

private:
    QString doingText_;
    QString bytesText_;
    QLabel* doing_ = nullptr;
    QLabel* bytes_ = nullptr;
    QLabel* timeLeft_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace zumir
