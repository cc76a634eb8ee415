#include "app/MemoLogView.h"

#include <QPlainTextEdit>

namespace zumir {

QString MemoLogView::Text() const { return memo_->toPlainText(); }
void MemoLogView::SetText(const QString& text) { memo_->setPlainText(text); }
void MemoLogView::Clear() { memo_->clear(); }
bool MemoLogView::AtLineStart() const { return true; }
void MemoLogView::Append(const QString& text) { memo_->appendPlainText(text); }

} // namespace zumir
