#include "log/EventLog.h"

#include "platform/Regional.h"

namespace zumir {
namespace {
LogView* boundView = nullptr;
} // namespace

void BindLogView(LogView* view) { boundView = view; }
LogView* BoundLogView() { return boundView; }

void OpenLog() {}
void LogEvent(const QString& message) { LogLine(TimeText() + message); }
void LogLine(const QString&) {}
void SaveLog() {}

} // namespace zumir
