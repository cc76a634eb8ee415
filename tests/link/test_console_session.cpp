// The console session's steps over fake ports on a fake clock: what each step leaves of the port,
// the lines it reports and what it hands the backup step the caller supplies.
#include "link/ConsoleSession.h"
#include "tests/support/SerialFake.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <cerrno>
#include <thread>

using namespace zumir;

namespace {

struct SessionFixture {
    FakeSerialSystem fake;
    std::vector<ExchangeLogLine> lines;
    ConsoleSession session{fake, [this](const ExchangeLogLine& line) { lines.push_back(line); }};

    // The lines reported since the last call.
    std::vector<ExchangeLogLine> Take() { return std::exchange(lines, {}); }
};

ExchangeLogLine Timed(const QString& text) {
    return {true, text};
}
ExchangeLogLine Plain(const QString& text) {
    return {false, text};
}

// A console that answers the read command with stream, all at once.
void AnswerWith(FakeSerialLine& line, const QByteArray& stream) {
    line.onWrite = [stream](FakeSerialLine& l, const QByteArray& bytes) {
        if (bytes == QByteArray(1, char(kReadCommand)))
            l.Arrive(l.NowMs() + 5, stream);
    };
}

QByteArray Bytes(const ImageBytes& image) {
    return {reinterpret_cast<const char*>(image.data()), qsizetype(image.size())};
}

// An image that holds every byte value, a control byte of 0x34 and the rest as the pattern left.
ImageBytes EveryByteImage() {
    ImageBytes image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    image[kControlByteOffset] = kControlByteValue;
    return image;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<zumir::ExchangeLogLine>)

class ConsoleSessionTest : public QObject {
    Q_OBJECT

private slots:
    // A read that succeeded keeps the port; the backup step gets the image as it came (every byte
    // value), the port's number and the time the read ended, and a kept backup adds no line.
    void readAndKeepTheBackup() {
        SessionFixture fx;
        const ImageBytes answer = EveryByteImage();
        AnswerWith(fx.fake.Line(7), Bytes(answer));

        QVERIFY(fx.session.Connect(6));
        QCOMPARE(fx.Take(), (std::vector<ExchangeLogLine>{Plain(QStringLiteral("\\\\.\\COM7"))}));
        ExchangeProgress progress;
        QVERIFY(fx.session.Read(&progress));
        QCOMPARE(progress.Attempt(), 1);
        QVERIFY(fx.session.Port().PortIsOpen());
        QCOMPARE(fx.session.Image(), answer);
        QCOMPARE(fx.session.ReadResult(), std::optional<ReadOutcome>(ReadOutcome::Received));
        const std::vector<ExchangeLogLine> readLines = fx.Take();
        QVERIFY(!readLines.empty());
        QCOMPARE(readLines.front(), Timed(QStringLiteral(" Прочитано")));

        int calls = 0;
        QVERIFY(fx.session.KeepBackup([&](const ImageBytes& image, int port, const QDateTime& at) {
            ++calls;
            [&] {
                QCOMPARE(image, answer);
                QCOMPARE(port, 7);
                QCOMPARE(at, fx.session.ReadAt());
            }();
            return Outcome<QString>(QStringLiteral("backups/kept.zmr"));
        }));
        QCOMPARE(calls, 1);
        QVERIFY(fx.Take().empty());
        QCOMPARE(fx.session.Backup()->Value(), QStringLiteral("backups/kept.zmr"));
        QVERIFY(fx.session.Port().PortIsOpen());
    }

    // A backup that cannot be written says so in a line of its own, then in the caller's words
    // why, from the step's own failure; it leaves the port to the caller. Before a read that
    // succeeded there is nothing to keep and nothing is asked.
    void backupThatFailsAndBackupWithoutARead() {
        SessionFixture fx;
        AnswerWith(fx.fake.Line(1), Bytes(EveryByteImage()));
        QVERIFY(fx.session.Connect(0));
        int calls = 0;
        const BackupStep failing = [&](const ImageBytes&, int, const QDateTime&) {
            ++calls;
            return Outcome<QString>(Failure{ENOSPC, QStringLiteral("backups")});
        };
        QVERIFY(!fx.session.KeepBackup(failing));
        QCOMPARE(calls, 0);
        QVERIFY(!fx.session.Backup().has_value());

        QVERIFY(fx.session.Read());
        fx.Take();
        QVERIFY(!fx.session.KeepBackup(failing));
        QCOMPARE(calls, 1);
        QCOMPARE(fx.Take(), (std::vector<ExchangeLogLine>{
                                Plain(QStringLiteral("Резервная копия не сохранена"))}));
        QCOMPARE(fx.session.Backup()->Fault(), (Failure{ENOSPC, QStringLiteral("backups")}));
        QVERIFY(fx.session.Port().PortIsOpen());

        std::optional<Failure> told;
        QVERIFY(!fx.session.KeepBackup(failing, [&](const Failure& failure) {
            told = failure;
            return QStringLiteral("Папка %1 не создана: %2").arg(failure.path).arg(failure.error);
        }));
        QCOMPARE(told, std::optional<Failure>(Failure{ENOSPC, QStringLiteral("backups")}));
        QCOMPARE(fx.Take(),
                 (std::vector<ExchangeLogLine>{
                     Plain(QStringLiteral("Резервная копия не сохранена")),
                     Plain(QStringLiteral("Папка backups не создана: %1").arg(ENOSPC))}));
        // A kept backup never asks for a cause.
        bool asked = false;
        QVERIFY(fx.session.KeepBackup(
            [](const ImageBytes&, int, const QDateTime&) { return Outcome<QString>(QString()); },
            [&](const Failure&) {
                asked = true;
                return QStringLiteral("x");
            }));
        QVERIFY(!asked);
        QVERIFY(fx.Take().empty());
    }

    // Every read that fails closes the port and says why; a later backup asks nothing.
    void failedReadClosesThePort_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::vector<ExchangeLogLine>>("expected");
        ImageBytes wrongControl = EveryByteImage();
        wrongControl[kControlByteOffset] = 0x33;
        const std::vector<ExchangeLogLine> packetError{Plain(QStringLiteral("Ошибка пакета")),
                                                       Timed(QStringLiteral(" Ошибка чтения"))};
        QTest::newRow("no answer") << QByteArray() << packetError;
        QTest::newRow("short") << Bytes(EveryByteImage()).left(6999) << packetError;
        QTest::newRow("a byte too many")
            << Bytes(EveryByteImage()) + QByteArray(1, '\xFF')
            << std::vector<ExchangeLogLine>{
                   Plain(QStringLiteral("Ошибка пакета")),
                   Plain(QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто")),
                   Timed(QStringLiteral(" Ошибка чтения"))};
        QTest::newRow("control byte")
            << Bytes(wrongControl)
            << std::vector<ExchangeLogLine>{Plain(QStringLiteral("Ошибка контрольного байта")),
                                            Timed(QStringLiteral(" Ошибка чтения"))};
    }
    void failedReadClosesThePort() {
        QFETCH(QByteArray, answer);
        QFETCH(std::vector<ExchangeLogLine>, expected);
        SessionFixture fx;
        AnswerWith(fx.fake.Line(2), answer);
        QVERIFY(fx.session.Connect(1));
        fx.Take();

        QVERIFY(!fx.session.Read());
        QVERIFY(!fx.session.Port().PortIsOpen());
        QVERIFY(!fx.fake.Line(2).IsOpen());
        QCOMPARE(fx.Take(), expected);
        bool asked = false;
        QVERIFY(!fx.session.KeepBackup([&](const ImageBytes&, int, const QDateTime&) {
            asked = true;
            return Outcome<QString>(QString());
        }));
        QVERIFY(!asked);
        // A read without a port is one that got no answer.
        QVERIFY(!fx.session.Read());
        QCOMPARE(fx.Take(), packetError());
    }

    // A refused connect reports its cause and holds no port.
    void refusedConnect() {
        SessionFixture fx;
        QVERIFY(!fx.session.Connect(4));
        QCOMPARE(fx.Take(), (std::vector<ExchangeLogLine>{
                                Timed(QStringLiteral(" Ошибка открытия порта")),
                                Plain(QStringLiteral("Нет устройства для порта COM5"))}));
        QVERIFY(!fx.session.Port().PortIsOpen());
        QCOMPARE(fx.session.Connected()->result, ConnectResult::CannotOpen);
    }

    // A write sends the command and every byte of the image; the table's write closes the port
    // after it, a settings file's keeps it for another. One that fails closes it either way.
    void writeAndWhatBecomesOfThePort_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("keepPort");
        QTest::addColumn<bool>("holdsBack");
        QTest::addColumn<std::vector<ExchangeLogLine>>("expected");
        const std::vector<ExchangeLogLine> table{Timed(QStringLiteral(" Передано")),
                                                 Timed(QStringLiteral(" Записано"))};
        const std::vector<ExchangeLogLine> file{Timed(QStringLiteral(" Записано"))};
        // The device held the bytes back past the write's time: the cause follows.
        const std::vector<ExchangeLogLine> failed{
            Timed(QStringLiteral(" Ошибка записи")),
            Plain(QStringLiteral("Данные не ушли в линию за отведённое время: их держит управление "
                                 "потоком или пульт их не принимает"))};
        const int writeTable = int(ExchangeReport::Step::WriteTable);
        const int writeFile = int(ExchangeReport::Step::WriteFile);
        QTest::newRow("table, closed") << writeTable << false << false << table;
        QTest::newRow("file, kept") << writeFile << true << false << file;
        QTest::newRow("file, closed") << writeFile << false << false << file;
        QTest::newRow("held back, keep asked") << writeTable << true << true << failed;
        QTest::newRow("file held back") << writeFile << false << true << failed;
    }
    void writeAndWhatBecomesOfThePort() {
        QFETCH(int, step);
        QFETCH(bool, keepPort);
        QFETCH(bool, holdsBack);
        QFETCH(std::vector<ExchangeLogLine>, expected);
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(3);
        if (holdsBack)
            line.drainLimit = 100;
        QVERIFY(fx.session.Connect(2));
        fx.Take();
        const ImageBytes image = EveryByteImage();

        const bool written = fx.session.Write(image, 0, ExchangeReport::Step(step), nullptr,
                                              keepPort ? ConsoleSession::AfterWrite::KeepPort
                                                       : ConsoleSession::AfterWrite::ClosePort);
        QCOMPARE(written, !holdsBack);
        QCOMPARE(fx.session.Written(), std::optional<bool>(!holdsBack));
        if (holdsBack)
            QCOMPARE(fx.session.WriteFailed().cause, WriteFailure::TimedOut);
        QCOMPARE(fx.Take(), expected);
        QCOMPARE(fx.session.Port().PortIsOpen(), keepPort && !holdsBack);
        if (!holdsBack)
            QCOMPARE(line.written, QByteArray(1, char(kWriteCommand)) + Bytes(image));
    }

    // Without a port nothing is sent and the write fails at once, saying there is no port: a
    // cancel left over from an earlier exchange is not this one's, so no cancel line follows.
    void writeWithoutAPort() {
        SessionFixture fx;
        fx.session.Port().Cancel();
        QVERIFY(!fx.session.Write(EveryByteImage(), 0, ExchangeReport::Step::WriteTable));
        QCOMPARE(fx.session.WriteFailed().cause, WriteFailure::PortClosed);
        QCOMPARE(fx.Take(),
                 (std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Ошибка записи")),
                                               Plain(QStringLiteral("Порт не открыт"))}));
        QCOMPARE(fx.fake.OpenAttempts(), 0);
    }

    // The check of a write on the fake clock: the pause first, then the read back with its own
    // start limit, the backup of what came, the comparison of what a console keeps; each outcome
    // with its lines, and the port closed but after a check that passed with the port kept.
    void checkWrite_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<std::vector<ExchangeLogLine>>("expected");
        QTest::addColumn<bool>("backedUp");
        const ImageBytes written = EveryByteImage();
        const QByteArray same = Bytes(written);
        QByteArray ownButtons = same;
        ownButtons[kButtonCountOffset] = char(written[kButtonCountOffset] + 1);
        // Beyond the fields a console keeps: bytes 6662.. and rows past the count.
        ownButtons[kUnusedOffset + 3] = char(~written[kUnusedOffset + 3]);
        QByteArray otherAddress = same;
        otherAddress[AddressOffset(1)] = char(written[AddressOffset(1)] + 1);
        QByteArray wrongControl = same;
        wrongControl[kControlByteOffset] = 0x35;
        const QString notDone = QStringLiteral(" Проверка не выполнена");
        const int verified = int(CheckResult::Verified);
        const int differs = int(CheckResult::Differs);
        const int notChecked = int(CheckResult::NotDone);
        QTest::newRow("kept") << same << verified
                              << std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Проверено"))}
                              << true;
        QTest::newRow("own button count, unused bytes")
            << ownButtons << verified
            << std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Проверено"))} << true;
        QTest::newRow("another address")
            << otherAddress << differs
            << std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Проверка не пройдена")),
                                            Plain(QStringLiteral("строка 1: Адрес: %1 -> %2")
                                                      .arg(int(written[AddressOffset(1)]))
                                                      .arg(int(written[AddressOffset(1)]) + 1))}
            << true;
        QTest::newRow("no answer")
            << QByteArray() << notChecked
            << std::vector<ExchangeLogLine>{Timed(notDone),
                                            Plain(QStringLiteral("Пульт не ответил на чтение за "
                                                                 "10 с"))}
            << false;
        QTest::newRow("short")
            << same.left(6999) << notChecked
            << std::vector<ExchangeLogLine>{Timed(notDone),
                                            Plain(QStringLiteral("Ответ пульта короче 7000 байт"))}
            << false;
        QTest::newRow("shifted")
            << QByteArray(1, '\x33') + same << notChecked
            << std::vector<ExchangeLogLine>{Timed(notDone),
                                            Plain(QStringLiteral(
                                                "Ответ пульта длиннее 7000 байт: его "
                                                "начало сдвинуто"))}
            << false;
        QTest::newRow("control byte")
            << wrongControl << notChecked
            << std::vector<ExchangeLogLine>{Timed(notDone),
                                            Plain(QStringLiteral("В ответе пульта неверный "
                                                                 "контрольный байт"))}
            << false;
    }
    void checkWrite() {
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        QFETCH(std::vector<ExchangeLogLine>, expected);
        QFETCH(bool, backedUp);
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(2);
        AnswerWith(line, answer);
        QVERIFY(fx.session.Connect(1));
        const ImageBytes written = EveryByteImage();
        QVERIFY(fx.session.Write(written, 0, ExchangeReport::Step::WriteTable, nullptr,
                                 ConsoleSession::AfterWrite::KeepPort));
        fx.Take();
        const std::int64_t writtenAt = line.NowMs();
        std::vector<ImageBytes> kept;
        const BackupStep backup = [&kept](const ImageBytes& image, int, const QDateTime&) {
            kept.push_back(image);
            return Outcome<QString>(QStringLiteral("backups/x.zmr"));
        };
        ExchangeProgress progress;

        const CheckResult checked =
            fx.session.CheckWrite(written, CheckTimes{}, backup, {}, &progress);

        QCOMPARE(int(checked), result);
        QCOMPARE(fx.session.Checked(), std::optional<CheckResult>(checked));
        QCOMPARE(fx.Take(), expected);
        QVERIFY(!fx.session.Port().PortIsOpen());
        // The pause of a second before the read command, on the port's own clock.
        QCOMPARE(line.pauses, std::vector<std::uint32_t>{kCheckPauseMs});
        QCOMPARE(line.written.right(1), QByteArray(1, char(kReadCommand)));
        QVERIFY(line.writes.back().startMs >= writtenAt + std::int64_t{kCheckPauseMs});
        QCOMPARE(progress.CurrentPhase(), ExchangeProgress::Phase::ReadBack);
        if (answer.isEmpty()) {
            // The first byte was waited for as long as the start limit, not the read's 70 s.
            QCOMPARE(line.reads.front().endMs - line.reads.front().startMs,
                     std::int64_t{kCheckStartLimitMs});
        }
        QCOMPARE(kept.size(), std::size_t(backedUp ? 1 : 0));
        if (backedUp)
            QCOMPARE(Bytes(kept.front()), answer);
    }

    // Times of the operator's own: the pause and the start limit given are the ones waited.
    void checkWriteTimes() {
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        QVERIFY(fx.session.Connect(0));
        fx.Take();
        const ImageBytes written = EveryByteImage();
        QVERIFY(fx.session.Write(written, 0, ExchangeReport::Step::WriteTable, nullptr,
                                 ConsoleSession::AfterWrite::KeepPort));
        const std::size_t readsBefore = line.reads.size();
        QCOMPARE(fx.session.CheckWrite(written, CheckTimes{2500, 750}, {}), CheckResult::NotDone);
        QCOMPARE(line.pauses, std::vector<std::uint32_t>{2500});
        QCOMPARE(line.reads.size(), readsBefore + 1);
        QCOMPARE(line.reads.back().endMs - line.reads.back().startMs, std::int64_t{750});
        QCOMPARE(fx.session.CheckFailed(), CheckFailure::NoAnswer);
        QCOMPARE(fx.lines.back(), Plain(QStringLiteral("Пульт не ответил на чтение за 750 мс")));
    }

    // A check that passes leaves the port open when the caller keeps it; without a port it is
    // not done and says so.
    void checkWritePort() {
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        const ImageBytes written = EveryByteImage();
        AnswerWith(line, Bytes(written));
        QCOMPARE(fx.session.CheckWrite(written, CheckTimes{}, {}), CheckResult::NotDone);
        QCOMPARE(fx.Take(),
                 (std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Проверка не выполнена")),
                                               Plain(QStringLiteral("Порт не открыт"))}));
        QVERIFY(fx.session.Connect(0));
        QCOMPARE(fx.session.CheckWrite(
                     written, CheckTimes{0, 100},
                     [](const ImageBytes&, int, const QDateTime&) {
                         return Outcome<QString>(QStringLiteral("b.zmr"));
                     },
                     {}, nullptr, ConsoleSession::AfterWrite::KeepPort),
                 CheckResult::Verified);
        QVERIFY(fx.session.Port().PortIsOpen());
    }

    // The operator's cancel during the pause ends the check at once, as cancelled.
    void checkWriteCancelledInThePause() {
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        line.waitsInRealTime = true;
        QVERIFY(fx.session.Connect(0));
        fx.Take();
        ExchangeProgress progress;
        CheckResult result = CheckResult::Verified;
        std::thread check([&] {
            result = fx.session.CheckWrite(EveryByteImage(), CheckTimes{60000, 10000}, {}, {},
                                           &progress);
        });
        QTRY_COMPARE(progress.CurrentPhase(), ExchangeProgress::Phase::StorePause);
        fx.session.Port().Cancel();
        check.join();
        QCOMPARE(result, CheckResult::NotDone);
        QVERIFY(line.NowMs() < 60000);
        QCOMPARE(fx.Take(),
                 (std::vector<ExchangeLogLine>{Timed(QStringLiteral(" Проверка не выполнена")),
                                               Plain(QStringLiteral("Отменено оператором"))}));
        QVERIFY(!fx.session.Port().PortIsOpen());
    }

    // Cancelled from another thread while it waits, a read ends with the operator's line and the
    // port closed; the fake waits in real time here, until the cancel.
    void cancelledRead() {
        SessionFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        line.waitsInRealTime = true;
        QVERIFY(fx.session.Connect(0));
        fx.Take();
        ExchangeProgress progress;
        bool received = true;
        std::thread read([&] { received = fx.session.Read(&progress); });
        QTRY_VERIFY(progress.GiveUpAt().has_value());
        fx.session.Port().Cancel();
        read.join();

        QVERIFY(!received);
        QVERIFY(!fx.session.Port().PortIsOpen());
        std::vector<ExchangeLogLine> expected = packetError();
        expected.push_back(Plain(QStringLiteral("Отменено оператором")));
        QCOMPARE(fx.Take(), expected);
    }

private:
    static std::vector<ExchangeLogLine> packetError() {
        return {Plain(QStringLiteral("Ошибка пакета")), Timed(QStringLiteral(" Ошибка чтения"))};
    }
};

QTEST_GUILESS_MAIN(ConsoleSessionTest)
#include "test_console_session.moc"
