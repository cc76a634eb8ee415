// The log lines of each exchange outcome: the one mapping the window and the tool both log, so
// a line added here reaches both.
#include "link/ExchangeLogLines.h"

#include <QTest>

#include <cerrno>

using namespace zumir;

namespace {

// "~ text" for a timed line, the text alone for a plain one.
QStringList Shown(const std::vector<ExchangeLogLine>& lines) {
    // The mark brings the timed flag into the string comparison, so a line with the right text and
    // the wrong flag still fails. The timed texts begin with a space of their own, which is why "
    // Записано" shows as "~ Записано" though only "~" is put in front.
    QStringList shown;
    for (const ExchangeLogLine& line : lines)
        shown << (line.timed ? QStringLiteral("~") + line.text : line.text);
    return shown;
}

// A connect that failed on COM9 for the given cause. The port is fixed because the expected text
// of the no-device row names it. Holders matter to the row for a held port alone, and the other
// rows leave them empty.
ConnectOutcome Refused(OpenFailure cause, std::vector<PortHolder> holders = {},
                       int systemError = 0) {
    ConnectOutcome outcome;
    outcome.result = ConnectResult::CannotOpen;
    outcome.devicePath = QStringLiteral("\\\\.\\COM9");
    outcome.error.cause = cause;
    outcome.error.holders = std::move(holders);
    outcome.error.systemError = systemError;
    return outcome;
}

// Takes the report by value, so a row can pass a freshly built one and get it back in a single
// expression. Appending leaves any detail already in the report ahead of the new one.
ExchangeReport WithDetail(ExchangeReport report, const QString& detail) {
    report.details << detail;
    return report;
}

} // namespace

// Lets a report travel through the QVariant-based test table as a column. The macro has to stand
// at global scope, outside the unnamed namespace, and before the first use of the type in
// addColumn or QFETCH.
Q_DECLARE_METATYPE(zumir::ExchangeReport)

class TestExchangeLogLines : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this table with linesOfEachOutcome by the _data suffix and runs that test once
    // for each row. The values of a row must follow the order and the exact types of the columns:
    // first the report, then a QStringList.
    void linesOfEachOutcome_data() {
        QTest::addColumn<ExchangeReport>("report");
        QTest::addColumn<QStringList>("lines");
        using Step = ExchangeReport::Step;

        // An opened port is reported by its device path alone, as a plain line without the timed
        // mark.
        ConnectOutcome opened;
        opened.result = ConnectResult::Opened;
        opened.devicePath = QStringLiteral("\\\\.\\COM3");
        QTest::newRow("connected")
            << ExchangeReport::Connected(opened) << QStringList{QStringLiteral("\\\\.\\COM3")};
        // A default outcome is not an opened port, yet it gives just the timed failure line. No
        // cause is added, unlike the refusals below, which carry CannotOpen.
        QTest::newRow("no port chosen: the field says so")
            << ExchangeReport::Connected(ConnectOutcome{})
            << QStringList{QStringLiteral("~ Ошибка открытия порта")};
        // For a refused connect the timed line comes first and the cause follows it, the reverse
        // of a failed read. The line shows the port as COM9, without the device prefix of the
        // path.
        QTest::newRow("no device") << ExchangeReport::Connected(Refused(OpenFailure::NoDevice))
                                   << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                                                  QStringLiteral("Нет устройства для порта COM9")};
        // Holders are shown in the order given, each as its name and PID, joined by a comma and a
        // space. Two of them are needed here to cover the separator.
        QTest::newRow("held, with the holders")
            << ExchangeReport::Connected(
                   Refused(OpenFailure::Held,
                           {{123, QStringLiteral("minicom")}, {45, QStringLiteral("x")}}))
            << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                           QStringLiteral("Порт занят другой программой: minicom (PID 123), x "
                                          "(PID 45)")};
        // The expected text comes from the same function the library offers, so this row checks
        // that the line is there and where it stands, not its wording.
        QTest::newRow("no permission")
            << ExchangeReport::Connected(Refused(OpenFailure::NoPermission))
            << QStringList{QStringLiteral("~ Ошибка открытия порта"), NoPermissionText()};
        QTest::newRow("not a serial port")
            << ExchangeReport::Connected(Refused(OpenFailure::NotASerialPort))
            << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                           QStringLiteral("Устройство не является последовательным портом")};

        QTest::newRow("read") << ExchangeReport::Read(ReadOutcome::Received, false)
                              << QStringList{QStringLiteral("~ Прочитано")};
        // A cancel that came after the whole answer changed nothing.
        QTest::newRow("read, cancelled too late")
            << ExchangeReport::Read(ReadOutcome::Received, true)
            << QStringList{QStringLiteral("~ Прочитано")};
        // A failed read puts the plain cause before the timed line.
        QTest::newRow("no answer")
            << ExchangeReport::Read(ReadOutcome::PacketError, false)
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("~ Ошибка чтения")};
        QTest::newRow("wrong control byte")
            << ExchangeReport::Read(ReadOutcome::ControlByteError, false)
            << QStringList{QStringLiteral("Ошибка контрольного байта"),
                           QStringLiteral("~ Ошибка чтения")};
        // The same outcome as "no answer" with the cancel flag set: the usual lines stay as they
        // were and the operator's line is added at the end. After a received answer the flag adds
        // nothing.
        QTest::newRow("read cancelled")
            << ExchangeReport::Read(ReadOutcome::PacketError, true)
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("~ Ошибка чтения"),
                           QStringLiteral("Отменено оператором")};
        // Details go between the cause and the timed line, so the timed line still closes the
        // report.
        QTest::newRow("a detail follows the cause")
            << WithDetail(ExchangeReport::Read(ReadOutcome::PacketError, false),
                          QStringLiteral("в ответе лишний байт"))
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("в ответе лишний байт"),
                           QStringLiteral("~ Ошибка чтения")};
        // A detail attached to a read that succeeded is dropped, so a caller may add one before
        // knowing the outcome without changing the log.
        QTest::newRow("no detail after success")
            << WithDetail(ExchangeReport::Read(ReadOutcome::Received, false), QStringLiteral("x"))
            << QStringList{QStringLiteral("~ Прочитано")};

        // The step decides the lines of a successful write: a table gives two timed lines, a file
        // only the second of them.
        QTest::newRow("table written")
            << ExchangeReport::Written(Step::WriteTable, true, false)
            << QStringList{QStringLiteral("~ Передано"), QStringLiteral("~ Записано")};
        QTest::newRow("file written") << ExchangeReport::Written(Step::WriteFile, true, false)
                                      << QStringList{QStringLiteral("~ Записано")};
        // With the fault argument left out there is no cause to name, and the timed line stands
        // alone.
        QTest::newRow("write failed") << ExchangeReport::Written(Step::WriteTable, false, false)
                                      << QStringList{QStringLiteral("~ Ошибка записи")};
        QTest::newRow("write cancelled") << ExchangeReport::Written(Step::WriteFile, false, true)
                                         << QStringList{QStringLiteral("~ Ошибка записи"),
                                                        QStringLiteral("Отменено оператором")};
        // Each cause of a failed write in the plain line after " Ошибка записи"; a cancel has
        // its own line instead.
        QTest::newRow("write timed out")
            << ExchangeReport::Written(Step::WriteTable, false, false, {WriteFailure::TimedOut, 0})
            << QStringList{QStringLiteral("~ Ошибка записи"),
                           QStringLiteral("Данные не ушли в линию за отведённое время: их держит "
                                          "управление потоком или пульт их не принимает")};
        // EIO goes through PortErrorText on the expected side too, because the system's wording
        // differs between platforms. The row therefore fixes the prefix and that the error number
        // is passed on, not the text itself.
        QTest::newRow("device error")
            << ExchangeReport::Written(Step::WriteFile, false, false,
                                       {WriteFailure::DeviceError, EIO})
            << QStringList{QStringLiteral("~ Ошибка записи"),
                           QStringLiteral("Система не записала в порт: ") + PortErrorText(EIO)};
        QTest::newRow("hung up") << ExchangeReport::Written(Step::WriteTable, false, false,
                                                            {WriteFailure::HungUp, 0})
                                 << QStringList{QStringLiteral("~ Ошибка записи"),
                                                QStringLiteral("Связь с портом разорвана: "
                                                               "устройство отключено")};
        QTest::newRow("no port") << ExchangeReport::Written(Step::WriteTable, false, false,
                                                            {WriteFailure::PortClosed, 0})
                                 << QStringList{QStringLiteral("~ Ошибка записи"),
                                                QStringLiteral("Порт не открыт")};
        // The cancel arrives twice here, as the flag and as the fault's cause, and must still give
        // a single operator's line.
        QTest::newRow("cancelled, no cause line")
            << ExchangeReport::Written(Step::WriteTable, false, true, {WriteFailure::Cancelled, 0})
            << QStringList{QStringLiteral("~ Ошибка записи"),
                           QStringLiteral("Отменено оператором")};
        // A fault built by default means an unknown cause and adds no line, just as when the
        // argument is omitted.
        QTest::newRow("cause unknown")
            << ExchangeReport::Written(Step::WriteTable, false, false, WriteFault{})
            << QStringList{QStringLiteral("~ Ошибка записи")};
        // Success wins over a fault that was passed along with it: the cause is ignored.
        QTest::newRow("no cause after success")
            << ExchangeReport::Written(Step::WriteTable, true, false, {WriteFailure::HungUp, 0})
            << QStringList{QStringLiteral("~ Передано"), QStringLiteral("~ Записано")};

        // A kept backup is silent, so the expected list is empty rather than a list holding an
        // empty line.
        QTest::newRow("backup kept") << ExchangeReport::KeptBackup(true) << QStringList{};
        // This failure is a plain line, where a failed connect, read or write has a timed one.
        QTest::newRow("backup not kept")
            << ExchangeReport::KeptBackup(false)
            << QStringList{QStringLiteral("Резервная копия не сохранена")};
        QTest::newRow("backup not kept, with a detail")
            << WithDetail(ExchangeReport::KeptBackup(false), QStringLiteral("x"))
            << QStringList{QStringLiteral("Резервная копия не сохранена"), QStringLiteral("x")};
        // The cause comes first among the details; a backup that was kept has none.
        QTest::newRow("backup not kept, its cause")
            << WithDetail(ExchangeReport::KeptBackup(false, QStringLiteral("Папка b не создана")),
                          QStringLiteral("x"))
            << QStringList{QStringLiteral("Резервная копия не сохранена"),
                           QStringLiteral("Папка b не создана"), QStringLiteral("x")};
        // The cause passed with a kept backup is dropped, as a detail is after a successful read.
        QTest::newRow("backup kept, no cause")
            << ExchangeReport::KeptBackup(true, QStringLiteral("Папка b не создана"))
            << QStringList{};

        // The check of a write by reading it back.
        std::vector<DiffChange> many;
        // Three changes more than the log shows, so that the closing line has a known remainder.
        // If the limit were 5, there would be eight changes, five of them listed and "… и ещё 3"
        // after them. The new value is the row plus one, which gives every line its own text and
        // makes a wrong order or a skipped row visible.
        for (int row = 1; row <= kDiffLogLines + 3; ++row)
            many.push_back(
                {row, QStringLiteral("Адрес"), QStringLiteral("1"), QString::number(row + 1)});
        QStringList manyLines{QStringLiteral("~ Проверка не пройдена")};
        // Built from the same constant as the changes, so the row still holds when the limit is
        // altered.
        for (int row = 1; row <= kDiffLogLines; ++row)
            manyLines << QStringLiteral("строка %1: Адрес: 1 -> %2").arg(row).arg(row + 1);
        // The 3 here must equal the surplus added to kDiffLogLines in the loop that fills the
        // changes.
        manyLines << QStringLiteral("… и ещё 3");
        QTest::newRow("checked") << ExchangeReport::Checked(CheckResult::Verified, false)
                                 << QStringList{QStringLiteral("~ Проверено")};
        // As with a read, a cancel that arrives after the check has passed leaves no trace in the
        // log.
        QTest::newRow("checked, a cancel too late")
            << ExchangeReport::Checked(CheckResult::Verified, true)
            << QStringList{QStringLiteral("~ Проверено")};
        // The last field, true, goes with values shown in « » quotes. The address changes above
        // leave it out and their values appear bare.
        QTest::newRow("differs, a name")
            << ExchangeReport::Checked(CheckResult::Differs, false,
                                       {{1, QStringLiteral("Имя"), QStringLiteral("Зал"),
                                         QStringLiteral("Холл"), true}})
            << QStringList{QStringLiteral("~ Проверка не пройдена"),
                           QStringLiteral("строка 1: Имя: «Зал» -> «Холл»")};
        QTest::newRow("differs, more than the log takes")
            << ExchangeReport::Checked(CheckResult::Differs, false, many) << manyLines;
        // The last argument is the time waited, in milliseconds. A whole number of seconds is
        // shown in seconds: 10000 becomes "10 с".
        QTest::newRow("no answer in whole seconds")
            << ExchangeReport::Checked(CheckResult::NotDone, false, {}, CheckFailure::NoAnswer,
                                       10000)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Пульт не ответил на чтение за 10 с")};
        // 2500 is not a multiple of 1000, so it stays in milliseconds instead of being rounded to
        // 2 or 3 seconds.
        QTest::newRow("no answer in milliseconds")
            << ExchangeReport::Checked(CheckResult::NotDone, false, {}, CheckFailure::NoAnswer,
                                       2500)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Пульт не ответил на чтение за 2500 мс")};
        // The time waited can be left out here, since only the text for a missing answer uses it
        // among the causes tested.
        QTest::newRow("short answer")
            << ExchangeReport::Checked(CheckResult::NotDone, false, {}, CheckFailure::ShortAnswer)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Ответ пульта короче 7000 байт")};
        QTest::newRow("shifted answer")
            << ExchangeReport::Checked(CheckResult::NotDone, false, {}, CheckFailure::ShiftedAnswer)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто")};
        QTest::newRow("control byte")
            << ExchangeReport::Checked(CheckResult::NotDone, false, {}, CheckFailure::ControlByte)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("В ответе пульта неверный контрольный байт")};
        QTest::newRow("no port") << ExchangeReport::Checked(CheckResult::NotDone, false, {},
                                                            CheckFailure::PortClosed)
                                 << QStringList{QStringLiteral("~ Проверка не выполнена"),
                                                QStringLiteral("Порт не открыт")};
        // The cancel replaces the cause: NoAnswer and its 10000 ms are given, yet only the
        // operator's line follows the timed one. A cancelled read differs, as it keeps its packet
        // error line.
        QTest::newRow("check cancelled: no cause, the operator's line")
            << ExchangeReport::Checked(CheckResult::NotDone, true, {}, CheckFailure::NoAnswer,
                                       10000)
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Отменено оператором")};
        // Notes are set on the report directly, after it is built. Unlike details they survive a
        // success, and they come after the timed lines.
        ExchangeReport writtenWithNotes = ExchangeReport::Written(Step::WriteTable, true, false);
        writtenWithNotes.notes << QStringLiteral("строка 2: Адрес: 1 -> 77");
        QTest::newRow("written, what it changed")
            << writtenWithNotes
            << QStringList{QStringLiteral("~ Передано"), QStringLiteral("~ Записано"),
                           QStringLiteral("строка 2: Адрес: 1 -> 77")};
    }
    void linesOfEachOutcome() {
        // The names and types must match the columns declared in the table; Qt Test checks this
        // when the test runs, not when it is compiled.
        QFETCH(ExchangeReport, report);
        QFETCH(QStringList, lines);
        // Comparing whole lists fixes the order, the number of lines and the timed marks together,
        // so an extra line fails a row as surely as a missing one.
        QCOMPARE(Shown(ExchangeLogLines(report)), lines);
    }
};

// The test needs no window, so it runs on a core application and works without a display.
QTEST_GUILESS_MAIN(TestExchangeLogLines)
#include "test_exchange_log_lines.moc"
