#pragma once
// The log view Memo1 as the event log's LogView.
#include "log/EventLog.h"

class QPlainTextEdit;

namespace zumir {

class MemoLogView : public LogView {
public:
    explicit MemoLogView(QPlainTextEdit* memo) : memo_(memo) {}
    QString Text() const override;
    void SetText(const QString& text) override;
    void Clear() override;
    bool AtLineStart() const override;
    void Append(const QString& text) override;

private:
    QPlainTextEdit* memo_;
};

} // namespace zumir
