/*
 * Turns the outcome of a session step into the operator's log lines, in two stages. A factory such
 * as Read or Checked fills a report with its step, that step's result and ready texts: details for
 * the causes of a failure, notes for what a success adds. ExchangeLogLines then switches on the
 * step and puts these texts in order among its own. The text helpers return a null string where
 * there is nothing to say, and the callers test for null so that no blank line is logged.
 */
#include "link/ExchangeLogLines.h"

#include "model/ImageCheck.h"
#include "platform/SerialDevice.h"

namespace zumir {

ExchangeReport ExchangeReport::Connected(const ConnectOutcome& outcome) {
    ExchangeReport report;
    report.step = Step::Connect;
    report.connect = outcome;
    return report;
}

ExchangeReport ExchangeReport::Read(ReadOutcome outcome, bool cancelled, const ReadFault& fault,
                                    const ImageBytes* image) {
    ExchangeReport report;
    report.step = Step::Read;
    report.read = outcome;
    report.cancelled = cancelled;
    // A packet error gets a detail only for an overrun. An answer that came short or not at all
    // leaves the text null, and the log then shows just the general packet error line.
    if (outcome == ReadOutcome::PacketError)
        if (const QString text = ReadFaultText(fault); !text.isNull())
            report.details << text;
    // Only a received image is searched for unusual values, as after a failure it may be partly
    // filled; a null image simply gives no notes.
    if (outcome == ReadOutcome::Received && image)
        report.notes = UnusualValueLines(FindUnusualValues(*image), kUnusualValueLogLines);
    return report;
}

QString ReadFaultText(const ReadFault& fault) {
    if (fault.overrun)
        return QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто");
    return {};
}

ExchangeReport ExchangeReport::Written(Step step, bool written, bool cancelled) {
    ExchangeReport report;
    report.step = step;
    report.written = written;
    report.cancelled = cancelled;
    return report;
}

// Adds the cause to the plain form above. The fault is looked at only when written is false, so
// one left over beside a success does no harm.
ExchangeReport ExchangeReport::Written(Step step, bool written, bool cancelled,
                                       const WriteFault& fault) {
    ExchangeReport report = Written(step, written, cancelled);
    if (!written)
        if (const QString text = WriteFaultText(fault); !text.isNull())
            report.details << text;
    return report;
}

QString WriteFaultText(const WriteFault& fault) {
    switch (fault.cause) {
    // A cancel has no cause text here because ExchangeLogLines ends the report with its own line
    // for it; a text here would say it twice.
    case WriteFailure::None:
    case WriteFailure::Cancelled:
        return {};
    case WriteFailure::TimedOut:
        return QStringLiteral("Данные не ушли в линию за отведённое время: их держит управление "
                              "потоком или пульт их не принимает");
    case WriteFailure::DeviceError:
        return QStringLiteral("Система не записала в порт: ") + PortErrorText(fault.systemError);
    case WriteFailure::HungUp:
        return QStringLiteral("Связь с портом разорвана: устройство отключено");
    case WriteFailure::PortClosed:
        return QStringLiteral("Порт не открыт");
    }
    return {};
}

ExchangeReport ExchangeReport::KeptBackup(bool kept, const QString& cause) {
    ExchangeReport report;
    report.step = Step::Backup;
    report.kept = kept;
    if (!kept && !cause.isNull())
        report.details << cause;
    return report;
}

ExchangeReport ExchangeReport::Checked(CheckResult result, bool cancelled,
                                       const std::vector<DiffChange>& changes, CheckFailure failure,
                                       unsigned startLimitMs) {
    ExchangeReport report;
    report.step = Step::Check;
    report.check = result;
    // A cancel counts only when it kept the check from being done. One that comes after the answer
    // was compared must not put a cancel line under a check that has its result.
    report.cancelled = cancelled && result == CheckResult::NotDone;
    if (result == CheckResult::Differs)
        report.details = DiffLogLines(changes);
    // The cause is left out after a cancel: a pause the operator cut short arrives here as
    // NoAnswer, and its text would claim that the console had let the whole time limit pass.
    if (result == CheckResult::NotDone && !report.cancelled)
        if (const QString text = CheckFailureText(failure, startLimitMs); !text.isNull())
            report.details << text;
    return report;
}

QStringList DiffLogLines(const std::vector<DiffChange>& changes) {
    QStringList lines = DiffChangeLines(changes, kDiffLogLines);
    // The log gets an ASCII arrow. Only an arrow between two spaces is replaced, so one written
    // without them inside a value stays.
    for (QString& line : lines)
        line.replace(QStringLiteral(" → "), QStringLiteral(" -> "));
    return lines;
}

QString CheckFailureText(CheckFailure failure, unsigned startLimitMs) {
    switch (failure) {
    case CheckFailure::None:
        return {};
    case CheckFailure::NoAnswer: {
        // Whole seconds are shown as seconds, anything else in milliseconds so that nothing is
        // rounded away: 10000 gives "10 с", 1500 gives "1500 мс".
        const QString limit = startLimitMs % 1000 == 0
                                  ? QStringLiteral("%1 с").arg(startLimitMs / 1000)
                                  : QStringLiteral("%1 мс").arg(startLimitMs);
        return QStringLiteral("Пульт не ответил на чтение за %1").arg(limit);
    }
    case CheckFailure::ShortAnswer:
        return QStringLiteral("Ответ пульта короче 7000 байт");
    case CheckFailure::ShiftedAnswer:
        // Borrows the text of a plain read, so both steps name a shifted answer in the same words.
        return ReadFaultText(ReadFault{.overrun = true});
    case CheckFailure::ControlByte:
        return QStringLiteral("В ответе пульта неверный контрольный байт");
    case CheckFailure::PortClosed:
        return QStringLiteral("Порт не открыт");
    }
    return {};
}

// Reads only the result field that belongs to the step. The other fields were not set by the
// factory and say nothing about the outcome.
bool ExchangeReport::Succeeded() const {
    switch (step) {
    case Step::Connect:
        return connect.Opened();
    case Step::Read:
        return read == ReadOutcome::Received;
    case Step::WriteTable:
    case Step::WriteFile:
        return written;
    case Step::Backup:
        return kept;
    case Step::Check:
        return check == CheckResult::Verified;
    }
    return false;
}

QString NoPermissionText() {
    return QStringLiteral("Нет прав на доступ к порту: добавьте пользователя в группу dialout и "
                          "войдите заново");
}

QString CancelledText() {
    return QStringLiteral("Отменено оператором");
}

QString OpenCauseText(const ConnectOutcome& outcome) {
    // The outcome's error is not consulted when no port was chosen; the null text leaves the log
    // with the general open error alone.
    if (outcome.result == ConnectResult::NoPortChosen)
        return {};
    switch (outcome.error.cause) {
    case OpenFailure::NoDevice:
        return QStringLiteral("Нет устройства для порта COM%1")
            .arg(PortNumberOf(outcome.devicePath));
    case OpenFailure::Held: {
        QStringList holders;
        for (const PortHolder& holder : outcome.error.holders)
            holders << QStringLiteral("%1 (PID %2)").arg(holder.name).arg(holder.pid);
        // The colon and list appear only when holders were found: two of them read as "...: first
        // (PID 812), second (PID 90)", none leaves the bare sentence.
        const QString text = QStringLiteral("Порт занят другой программой");
        return holders.isEmpty() ? text : text + QStringLiteral(": ") + holders.join(u", ");
    }
    case OpenFailure::NoPermission:
        return NoPermissionText();
    case OpenFailure::NotASerialPort:
        return QStringLiteral("Устройство не является последовательным портом");
    case OpenFailure::SystemError:
        return QStringLiteral("Система не открыла порт: ") +
               PortErrorText(outcome.error.systemError);
    }
    return {};
}

// A step that succeeded returns from inside the switch, while a failed one breaks out of it to
// reach the cancel line at the end. A new success branch must return as well, or a report with
// cancelled set would show both the success and the cancel.
std::vector<ExchangeLogLine> ExchangeLogLines(const ExchangeReport& report) {
    std::vector<ExchangeLogLine> lines;
    const auto timed = [&](const QString& text) { lines.push_back({true, text}); };
    const auto plain = [&](const QString& text) { lines.push_back({false, text}); };
    const auto details = [&] {
        for (const QString& detail : report.details)
            plain(detail);
    };

    switch (report.step) {
    case ExchangeReport::Step::Connect:
        if (report.connect.Opened()) {
            plain(report.connect.devicePath);
            return lines;
        }
        timed(QStringLiteral(" Ошибка открытия порта"));
        if (const QString cause = OpenCauseText(report.connect); !cause.isNull())
            plain(cause);
        details();
        break;
    case ExchangeReport::Step::Read:
        switch (report.read) {
        case ReadOutcome::Received:
            timed(QStringLiteral(" Прочитано"));
            for (const QString& note : report.notes)
                plain(note);
            return lines;
        case ReadOutcome::PacketError:
            plain(QStringLiteral("Ошибка пакета"));
            break;
        case ReadOutcome::ControlByteError:
            plain(QStringLiteral("Ошибка контрольного байта"));
            break;
        }
        // For a read the cause lines stand before the timed error line, unlike the other steps,
        // where they follow it. An overrun thus logs the packet error, the shifted answer text,
        // then the read error.
        details();
        timed(QStringLiteral(" Ошибка чтения"));
        break;
    case ExchangeReport::Step::WriteTable:
    case ExchangeReport::Step::WriteFile:
        if (report.written) {
            // A table write logs two timed lines, sent and then written; a file write logs only
            // the second.
            if (report.step == ExchangeReport::Step::WriteTable)
                timed(QStringLiteral(" Передано"));
            timed(QStringLiteral(" Записано"));
            for (const QString& note : report.notes)
                plain(note);
            return lines;
        }
        timed(QStringLiteral(" Ошибка записи"));
        details();
        break;
    case ExchangeReport::Step::Backup:
        // The read itself succeeded: a backup that cannot be written is only noted.
        if (report.kept)
            return lines;
        plain(QStringLiteral("Резервная копия не сохранена"));
        details();
        break;
    case ExchangeReport::Step::Check:
        switch (report.check) {
        case CheckResult::Verified:
            timed(QStringLiteral(" Проверено"));
            return lines;
        case CheckResult::Differs:
            timed(QStringLiteral(" Проверка не пройдена"));
            break;
        case CheckResult::NotDone:
            timed(QStringLiteral(" Проверка не выполнена"));
            break;
        }
        // After Differs these are the changes found, after NotDone the cause, or nothing when the
        // check was cancelled.
        details();
        break;
    }
    // Comes last, after the step's error line: a cancelled read shows the packet error, the read
    // error and then this.
    if (report.cancelled)
        plain(CancelledText());
    return lines;
}

} // namespace zumir
