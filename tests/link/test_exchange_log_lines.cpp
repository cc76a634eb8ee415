// The log lines of each exchange outcome: the one mapping the window and the tool both log, so
// a line added here reaches both.
#include "link/ExchangeLogLines.h"

#include <QTest>

#include <cerrno>

using namespace zumir;

namespace {

// "~ text" for a timed line, the text alone for a plain one.
QStringList Shown(const std::vector<ExchangeLogLine>& lines) {
    QStringList shown;
    for (const ExchangeLogLine& line : lines)
        shown << (line.timed ? QStringLiteral("~") + line.text : line.text);
    return shown;
}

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

ExchangeReport WithDetail(ExchangeReport report, const QString& detail) {
    report.details << detail;
    return report;
}

} // namespace

Q_DECLARE_METATYPE(zumir::ExchangeReport)

class TestExchangeLogLines : public QObject {
    Q_OBJECT

private slots:
    void linesOfEachOutcome_data() {
        QTest::addColumn<ExchangeReport>("report");
        QTest::addColumn<QStringList>("lines");
        using Step = ExchangeReport::Step;

        ConnectOutcome opened;
        opened.result = ConnectResult::Opened;
        opened.devicePath = QStringLiteral("\\\\.\\COM3");
        QTest::newRow("connected")
            << ExchangeReport::Connected(opened) << QStringList{QStringLiteral("\\\\.\\COM3")};
        QTest::newRow("no port chosen: the field says so")
            << ExchangeReport::Connected(ConnectOutcome{})
            << QStringList{QStringLiteral("~ Ошибка открытия порта")};
        QTest::newRow("no device") << ExchangeReport::Connected(Refused(OpenFailure::NoDevice))
                                   << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                                                  QStringLiteral("Нет устройства для порта COM9")};
        QTest::newRow("held, with the holders")
            << ExchangeReport::Connected(
                   Refused(OpenFailure::Held,
                           {{123, QStringLiteral("minicom")}, {45, QStringLiteral("x")}}))
            << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                           QStringLiteral("Порт занят другой программой: minicom (PID 123), x "
                                          "(PID 45)")};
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
        QTest::newRow("no answer")
            << ExchangeReport::Read(ReadOutcome::PacketError, false)
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("~ Ошибка чтения")};
        QTest::newRow("wrong control byte")
            << ExchangeReport::Read(ReadOutcome::ControlByteError, false)
            << QStringList{QStringLiteral("Ошибка контрольного байта"),
                           QStringLiteral("~ Ошибка чтения")};
        QTest::newRow("read cancelled")
            << ExchangeReport::Read(ReadOutcome::PacketError, true)
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("~ Ошибка чтения"),
                           QStringLiteral("Отменено оператором")};
        QTest::newRow("a detail follows the cause")
            << WithDetail(ExchangeReport::Read(ReadOutcome::PacketError, false),
                          QStringLiteral("в ответе лишний байт"))
            << QStringList{QStringLiteral("Ошибка пакета"), QStringLiteral("в ответе лишний байт"),
                           QStringLiteral("~ Ошибка чтения")};
        QTest::newRow("no detail after success")
            << WithDetail(ExchangeReport::Read(ReadOutcome::Received, false), QStringLiteral("x"))
            << QStringList{QStringLiteral("~ Прочитано")};

        QTest::newRow("table written")
            << ExchangeReport::Written(Step::WriteTable, true, false)
            << QStringList{QStringLiteral("~ Передано"), QStringLiteral("~ Записано")};
        QTest::newRow("file written") << ExchangeReport::Written(Step::WriteFile, true, false)
                                      << QStringList{QStringLiteral("~ Записано")};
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
        QTest::newRow("cancelled, no cause line")
            << ExchangeReport::Written(Step::WriteTable, false, true, {WriteFailure::Cancelled, 0})
            << QStringList{QStringLiteral("~ Ошибка записи"),
                           QStringLiteral("Отменено оператором")};
        QTest::newRow("cause unknown")
            << ExchangeReport::Written(Step::WriteTable, false, false, WriteFault{})
            << QStringList{QStringLiteral("~ Ошибка записи")};
        QTest::newRow("no cause after success")
            << ExchangeReport::Written(Step::WriteTable, true, false, {WriteFailure::HungUp, 0})
            << QStringList{QStringLiteral("~ Передано"), QStringLiteral("~ Записано")};

        QTest::newRow("backup kept") << ExchangeReport::KeptBackup(true) << QStringList{};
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
        QTest::newRow("backup kept, no cause")
            << ExchangeReport::KeptBackup(true, QStringLiteral("Папка b не создана"))
            << QStringList{};
    }
    void linesOfEachOutcome() {
        QFETCH(ExchangeReport, report);
        QFETCH(QStringList, lines);
        QCOMPARE(Shown(ExchangeLogLines(report)), lines);
    }
};

QTEST_GUILESS_MAIN(TestExchangeLogLines)
#include "test_exchange_log_lines.moc"
