#pragma once
// The event log's lines for the end of each step of an exchange with the console: connecting,
// reading, writing. The window and the command-line tool both log exactly these, so that one
// outcome reads the same in "log.txt" whichever program left it.
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "model/ConfigDifferences.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zumir {

// One line of the log: timed (the time in front, EventLog::LogEvent) or plain (EventLog::LogLine).
struct ExchangeLogLine {
    bool timed = false;
    // For a timed line, the message after the time.
    QString text;

    bool operator==(const ExchangeLogLine&) const = default;
};

// How the check of a write by reading it back ended.
enum class CheckResult {
    // The console keeps what was written.
    Verified,
    // The console answered with another configuration.
    Differs,
    // No comparison could be made: CheckFailure says why.
    NotDone,
};

// Why a check was not done.
enum class CheckFailure {
    None,
    // The answer did not start within the check's limit.
    NoAnswer,
    // The answer began but fewer than 7000 bytes came.
    ShortAnswer,
    // A further byte followed the 7000th: the answer's start is shifted.
    ShiftedAnswer,
    // The 7000 bytes came with a wrong control byte.
    ControlByte,
    // No port was open to read back from.
    PortClosed,
};

// How a step of an exchange ended, as the log tells it. Built through the named constructors;
// details are added by the caller where it knows more than the outcome says.
struct ExchangeReport {
    enum class Step {
        Connect,
        Read,
        // "Записать": the table's image, " Передано" before " Записано".
        WriteTable,
        // A settings file sent as it is: " Записано" alone.
        WriteFile,
        // The backup of a read that succeeded: a line only when it was not kept.
        Backup,
        // The check of a write by reading it back.
        Check,
    };

    Step step = Step::Connect;
    // Connect.
    ConnectOutcome connect;
    // Read.
    ReadOutcome read = ReadOutcome::PacketError;
    // WriteTable, WriteFile: whether the whole image left the line.
    bool written = false;
    // Backup: whether the read's image is in its file.
    bool kept = false;
    // Check.
    CheckResult check = CheckResult::NotDone;
    // The operator (or a signal) cancelled the port's transfer during this step.
    bool cancelled = false;
    // Plain lines that say more about a failure (why an answer was refused, say); they follow
    // the outcome's first line. Not logged for a step that succeeded.
    QStringList details;
    // Plain lines after a step that succeeded: the values of a console's answer that the
    // program would not have made itself; what a write changed on the console.
    QStringList notes;

    static ExchangeReport Connected(const ConnectOutcome& outcome);
    // fault: why a whole answer was refused; said in a detail line. image: the answer, whose
    // unusual values a received one names in its notes (at most kUnusualValueLogLines lines).
    static ExchangeReport Read(ReadOutcome outcome, bool cancelled, const ReadFault& fault = {},
                               const ImageBytes* image = nullptr);
    static ExchangeReport Written(Step step, bool written, bool cancelled);
    // fault: why the write failed; said in a detail line (WriteFaultText).
    static ExchangeReport Written(Step step, bool written, bool cancelled, const WriteFault& fault);
    // cause: why the backup was not kept (the folder, or the file the system refused, and
    // why); said in a detail line.
    static ExchangeReport KeptBackup(bool kept, const QString& cause = {});
    // changes: what the console answered otherwise than written (for Differs), in the details
    // as DiffLogLines gives them; failure: why it was not done (for NotDone),
    // said in a detail line (CheckFailureText); startLimitMs: the limit the answer missed.
    static ExchangeReport Checked(CheckResult result, bool cancelled,
                                  const std::vector<DiffChange>& changes = {},
                                  CheckFailure failure = CheckFailure::None,
                                  unsigned startLimitMs = 0);

    bool Succeeded() const;
};

// The lines a step leaves, in their order:
// - connect: the device path (plain); or " Ошибка открытия порта" (timed) and the cause (plain,
//   OpenCauseText) when there is one;
// - read: " Прочитано" (timed) and the notes; or "Ошибка пакета" / "Ошибка контрольного байта"
// (plain), the
//   details, " Ошибка чтения" (timed);
// - write: " Передано" (timed, the table's write only) and " Записано" (timed); or
//   " Ошибка записи" (timed) and the details (the cause first, WriteFaultText);
// - backup: nothing; or "Резервная копия не сохранена" (plain) and the details (the cause first);
// - check: " Проверено" (timed); or " Проверка не пройдена" (timed) and the differences (plain);
//   or " Проверка не выполнена" (timed) and the cause (plain).
// A failed step that was cancelled ends with "Отменено оператором" (plain): the console did not
// fail to answer, the operator stopped the wait.
std::vector<ExchangeLogLine> ExchangeLogLines(const ExchangeReport& report);

// The plain line after " Ошибка открытия порта" that says why the port did not open; null where
// nothing more is to be said (no port chosen: the port field shows it).
QString OpenCauseText(const ConnectOutcome& outcome);

// The cause for a port of which the user may open none: how to get the right.
QString NoPermissionText();

// The plain line after "Ошибка пакета" that says why a whole answer was refused (a byte after
// its 7000th); null when none came whole.
QString ReadFaultText(const ReadFault& fault);

// The plain line after " Ошибка записи" that says why the image did not leave the line: the
// time running out, the device's error, the line hung up, no port open; null for a cancel (its
// own line follows) and where nothing more is known.
QString WriteFaultText(const WriteFault& fault);

// The differences as the log keeps them: DiffChangeLines' texts, at most kDiffLogLines and then
// "… и ещё N", with the arrow written "->", which the log file's code page (Windows-1251) holds
// where it lacks "→".
QStringList DiffLogLines(const std::vector<DiffChange>& changes);

// The plain line after " Проверка не выполнена" that says why: no answer within startLimitMs, a
// short or shifted answer, a wrong control byte, no port; null for a cancel and for None.
QString CheckFailureText(CheckFailure failure, unsigned startLimitMs);

// The line after a read or write that the operator cancelled.
QString CancelledText();

} // namespace zumir
