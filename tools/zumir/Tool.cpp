#include "Tool.h"

#include "CliArguments.h"
#include "ConfigurationText.h"
#include "ConsoleRuns.h"
#include "ProgressLine.h"
#include "ToolLog.h"

#include "ReportPdf.h"

#include "files/CsvTable.h"
#include "files/ProgramSettings.h"
#include "files/ReadBackup.h"
#include "files/SettingsFile.h"
#include "files/SiteArchive.h"
#include "files/SiteHistory.h"
#include "link/ConsoleExchange.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "model/ImageCheck.h"
#include "model/PrintableText.h"
#include "platform/ConsoleText.h"
#include "platform/Error.h"
#include "platform/FileAccess.h"
#include "platform/MachineSerial.h"
#include "platform/NativePath.h"
#include "platform/SafeReplace.h"
#include "platform/SystemErrorText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace zumir::cli {
namespace {

// The file-to-console command's pause between the write command and the block.
constexpr unsigned kWritePauseMs = 1;

// Standard output, where the results go, all of them through the one console writer. The first
// write that fails (a full disk, a closed descriptor, a pipe nobody reads) is kept, so that the
// run ends with "ошибка записи" and a failure's exit code, never with a success a script would
// trust.
class Output {
public:
    // A line of text.
    void Line(const QString& line) { Keep(WriteConsoleText(stdout, line + u'\n')); }
    // Text with its own line breaks (a table's CR LF stay as they are).
    void Text(const QString& text) { Keep(WriteConsoleText(stdout, text)); }
    // One JSON document.
    void Json(const QJsonObject& object) {
        Text(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    }
    // A configuration's bytes as they are.
    void Bytes(const QByteArray& bytes) { Keep(WriteConsoleBytes(stdout, bytes)); }
    // 0, or the errno value of the first write that failed.
    int Failure() const { return failure_; }

private:
    void Keep(int error) {
        if (failure_ == 0)
            failure_ = error;
    }
    int failure_ = 0;
};

// A message, to standard error: one line whatever the texts from outside in it hold (a program's
// name from the system, a device's), as the log has it. Where that fails there is nobody left to
// tell.
void Say(const QString& message) {
    (void)WriteConsoleText(stderr, QStringLiteral("zumir: ") + Printable(message) + u'\n');
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(Printable(text));
}

QString PortName(int port) {
    return QStringLiteral("COM%1").arg(port);
}

// A source's name in a message: the file's in quotes, or standard input.
QString SourceName(const QString& path) {
    return IsStandardStream(path) ? QStringLiteral("стандартный ввод") : Quoted(path);
}

QByteArray ImageData(const ImageBytes& image) {
    return {reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())};
}

// "1 байт", "3 байта", "7000 байт": after 2, 3 and 4 (but not 12, 13 and 14) the word is
// "байта", after every other number "байт".
QString ByteCount(qint64 count) {
    const qint64 lastTwo = count % 100;
    const qint64 last = count % 10;
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return QStringLiteral("%1 %2").arg(count).arg(few ? QStringLiteral("байта")
                                                      : QStringLiteral("байт"));
}

// A settings file of another size is no configuration: what it would give is part file, part
// zeros.
void SayWrongSize(const QString& path, const QString& size) {
    Say(QStringLiteral("%1 — не файл настроек: в нём %2, а в файле настроек ровно %3")
            .arg(SourceName(path), size)
            .arg(kImageSize));
}

// A log line's cause as the rest of a message.
QString LowerFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toLower() + text.mid(1);
}

// Why a console's exchange failed, for standard error; empty when it did not.
QString ExchangeFailure(const PortExchange& exchange) {
    const QString port = PortName(exchange.Port());
    if (exchange.Connected() && !exchange.Connected()->Opened())
        return QStringLiteral("%1: порт не открывается: %2")
            .arg(port, LowerFirst(OpenCauseText(*exchange.Connected())));
    if (exchange.Cancelled() && exchange.ReadResult() &&
        exchange.ReadResult() != ReadOutcome::Received)
        return QStringLiteral("%1: чтение прервано, пульт не прочитан").arg(port);
    if (exchange.Cancelled() && exchange.Written() == false)
        return QStringLiteral("%1: запись прервана, пульт, возможно, записан не целиком").arg(port);
    if (exchange.ReadResult() == ReadOutcome::PacketError)
        return QStringLiteral("%1: пульт не прислал конфигурацию целиком (ошибка пакета)")
            .arg(port);
    if (exchange.ReadResult() == ReadOutcome::ControlByteError)
        return QStringLiteral("%1: в ответе пульта неверный контрольный байт").arg(port);
    if (exchange.Written() == false) {
        const QString failed = QStringLiteral("%1: запись в пульт не удалась").arg(port);
        const QString cause = WriteFaultText(exchange.WriteFailed());
        return cause.isNull() ? failed : failed + QStringLiteral(": ") + LowerFirst(cause);
    }
    return {};
}

// Says why the file at path could not be read. The tool's own words, not the window's log lines:
// a message on standard error names the file in quotes and gives the system's reason.
void SayUnreadable(const QString& path, const Failure& failure) {
    const QFileInfo info(path);
    QString reason;
    if (info.isDir())
        reason = SystemErrorText(EISDIR);
    else if ((info.exists() && !info.isFile()) || failure.error == kNotAFile)
        reason = QStringLiteral("это не обычный файл");
    else if (failure.error == EINVAL && HoldsWildcard(path))
        // Refused before the system was asked: it has no reason to give.
        reason = QStringLiteral("файл не открывается");
    else
        reason = SystemErrorText(failure.error);
    Say(QStringLiteral("не удаётся прочитать файл %1: %2").arg(Quoted(path), reason));
}

// The message of a file that could not be written. A name that leads to something other than a
// file (a device such as /dev/full, a pipe) is refused before anything is written to it, so the
// system's error says nothing about it: what is there does.
QString CannotWriteText(const QString& path, const Failure& failure) {
    FileStatus status;
    QString reason = SystemErrorText(failure.error);
    if (StatusOfPath(path, status) == 0 && !status.regular)
        reason = status.directory ? SystemErrorText(EISDIR) : QStringLiteral("это не обычный файл");
    return QStringLiteral("не удаётся записать файл %1: %2").arg(Quoted(path), reason);
}

// A settings file from standard input ("-"): a pipe or a redirected file, never the terminal a
// person types at. False with a message when it cannot be had or is not 7000 bytes.
bool LoadStandardInput(ImageBytes& image) {
    constexpr int kStandardInput = 0;
    if (IsTerminal(kStandardInput)) {
        Say(QStringLiteral("стандартный ввод — терминал, а файл настроек подаётся из файла или "
                           "канала: «zumir show - < файл.zmr»"));
        return false;
    }
    // One byte more than an image tells a longer input, without reading an endless one to its end.
    QByteArray bytes;
    if (const int failed = ReadStandardInput(bytes, qsizetype{kImageSize} + 1); failed != 0) {
        Say(QStringLiteral("не удаётся прочитать стандартный ввод: %1")
                .arg(SystemErrorText(failed)));
        return false;
    }
    if (bytes.size() < kImageSize) {
        SayWrongSize(kStandardStream, ByteCount(bytes.size()));
        return false;
    }
    if (bytes.size() > kImageSize) {
        // A redirected file tells its size; a pipe only that it holds more.
        FileStatus status;
        if (StatusOfFile(kStandardInput, status) == 0 && status.regular)
            SayWrongSize(kStandardStream, ByteCount(status.size));
        else
            SayWrongSize(kStandardStream, QStringLiteral("больше %1").arg(ByteCount(kImageSize)));
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(image.data()));
    return true;
}

// Reads a settings file as the window's load does, "-" standard input; false with a message when
// it cannot be read or is not exactly 7000 bytes, whatever command it is for. (The window loads a
// short file over what it showed; the tool would pass on a mixture nobody made.)
bool LoadSettingsFile(const QString& path, ImageBytes& image) {
    if (IsStandardStream(path))
        return LoadStandardInput(image);
    const Outcome<qint64> read = ReadSettingsFile(path, image);
    if (!read) {
        SayUnreadable(path, read.Fault());
        return false;
    }
    if (read.Value() != kImageSize) {
        SayWrongSize(path, ByteCount(read.Value()));
        return false;
    }
    return true;
}

// A configuration's bytes go to a pipe or a file, never onto the terminal a person reads.
bool CanSendBytesToOutput() {
    constexpr int kStandardOutput = 1;
    if (!IsTerminal(kStandardOutput))
        return true;
    Say(QStringLiteral("стандартный вывод — терминал, а файл настроек выводится в файл или канал: "
                       "«zumir read COM1 -o - > файл.zmr»"));
    return false;
}

// Whether a settings file can be written at path, tried before any console is talked to: the
// name is no folder or device, and its folder takes a new file (one is made and removed at once,
// under the name of the save's own temporary, which a later save clears if this run is killed
// in between). False with the message of a file that cannot be written.
bool CanWriteAt(const QString& path) {
    FileStatus status;
    if (StatusOfPath(path, status) == 0 && !status.regular) {
        Say(QStringLiteral("не удаётся записать файл %1: %2")
                .arg(Quoted(path), status.directory ? SystemErrorText(EISDIR)
                                                    : QStringLiteral("это не обычный файл")));
        return false;
    }
    const QFileInfo info(path);
    const std::string name = NativePathBytes(info.fileName()).toStdString();
    const QString probe =
        QDir(info.path())
            .filePath(PathFromNativeBytes(QByteArray::fromStdString(TemporaryName(
                name, static_cast<long>(QCoreApplication::applicationPid()), 0, 255))));
    UniqueFd made = OpenFile(probe, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!made.IsOpen()) {
        Say(CannotWriteText(path, Failure{errno, path}));
        return false;
    }
    made.Reset();
    (void)RemoveFile(probe);
    return true;
}

// The backup of a read in folder (made whole where it is missing) as the session's backup step.
BackupStep KeepImageIn(const QString& folder) {
    return [folder](const ImageBytes& image, int port, const QDateTime& readAt) {
        return WriteReadBackup(folder, image, port, readAt);
    };
}

// A message of several lines, to standard error: the first as Say gives it, the others (indented
// by their maker) after it. Each is shown escaped on its own, so only the maker's breaks count.
void SayLines(const QString& message) {
    const QStringList lines = message.split(u'\n');
    Say(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        (void)WriteConsoleText(stderr, Printable(lines[i]) + u'\n');
}

// The values of a console's answer that the program would not have made itself, on standard
// error in the log's lines.
void SayUnusualValues(int port, const ImageBytes& image) {
    for (const QString& line : UnusualValueLines(FindUnusualValues(image), kUnusualValueLogLines))
        Say(QStringLiteral("%1: %2").arg(PortName(port), line));
}

// The refusal of a write whose file holds values the program never makes itself that the console
// does not hold now (or, without a backup read, may not hold): each named, on lines of their own.
QString UnusualValuesRefusal(const QString& file, int port, bool consoleKnown,
                             const std::vector<UnusualValue>& values) {
    QString text =
        consoleKnown
            ? QStringLiteral("файл %1 не записан в пульт: в нём значения, которых программа сама "
                             "не задаёт и которых нет в пульте %2 (записать их: --force):")
                  .arg(Quoted(file), PortName(port))
            : QStringLiteral("файл %1 не записан в пульт: в нём значения, которых программа сама "
                             "не задаёт, а без чтения пульта неизвестно, есть ли они в нём "
                             "(записать их: --force):")
                  .arg(Quoted(file));
    for (const QString& line : UnusualValueLines(values))
        text += QStringLiteral("\n  ") + line;
    return text;
}

bool OpenLog(ToolLog& log) {
    try {
        log.Open();
        return true;
    } catch (const Error& error) {
        Say(error.Message());
        return false;
    }
}

bool SaveLog(ToolLog& log) {
    try {
        log.Save();
        return true;
    } catch (const Error& error) {
        Say(error.Message());
        return false;
    }
}

// The exit code of a command that did its work (0) or not (failure), with the log saved or not:
// done without the log is a case of its own, so that a script does not do the work again.
int ExitCode(bool logSaved, bool failed, int failure = kExitFailure) {
    if (failed)
        return failure;
    return logSaved ? kExitSuccess : kExitLogNotWritten;
}

std::vector<PortExchange*> Pointers(const std::vector<std::unique_ptr<PortExchange>>& owned) {
    std::vector<PortExchange*> pointers;
    pointers.reserve(owned.size());
    for (const auto& exchange : owned)
        pointers.push_back(exchange.get());
    return pointers;
}

// A CSV table's bytes; false with a message when the file cannot be read.
bool ReadTableText(const QString& path, QByteArray& text) {
    Outcome<QByteArray> read = ReadCsvTableFile(path);
    if (!read) {
        SayUnreadable(path, read.Fault());
        return false;
    }
    text = std::move(read).Value();
    return true;
}

// The table's rows over the image given as its base; false with a message naming the file and
// its first faulty line (the window's text) when it is faulty. The image is left alone then.
bool ApplyTable(const QString& path, const QByteArray& text, ImageBytes& image) {
    ImageBytes result = image;
    const CsvFault fault = ImageFromCsv(text, result);
    if (fault.kind != CsvFaultKind::None) {
        Say(QStringLiteral("%1: %2").arg(Quoted(path), CsvFaultText(fault)));
        return false;
    }
    image = result;
    return true;
}

bool LoadCsvTable(const QString& path, ImageBytes& image) {
    QByteArray text;
    return ReadTableText(path, text) && ApplyTable(path, text, image);
}

// The base of a CSV table: the --base file, else the zero image of an empty configuration.
bool LoadBase(const Command& command, ImageBytes& base) {
    base = ImageBytes{};
    return command.base.isEmpty() || LoadSettingsFile(command.base, base);
}

// Where the command's work is kept: --archive, else the setting, else "backups" beside
// "log.txt" as the window keeps them; the site's folder in it with --site.
SiteWork WorkOf(const Command& command) {
    return {command.archive.isEmpty() ? ArchiveRootSetting() : command.archive, command.site,
            TechnicianName()};
}

// The journal's record of an event; false with a message when it could not be kept.
bool Journal(const SiteWork& work, const JournalRecord& record) {
    const Outcome<> kept = KeepJournalRecord(work, record);
    if (kept)
        return true;
    Say(QStringLiteral("событие «%1» не записано в журнал %2: %3")
            .arg(JournalEventText(record.event), Quoted(QDir::cleanPath(kept.Fault().path)),
                 SystemErrorText(kept.Error())));
    return false;
}

int Ports(const Command& command, SerialSystem& serial, Output& out) {
    QJsonArray listed;
    for (int port = 1; port <= kPortCount; ++port) {
        const QString& path = PortPaths[static_cast<std::size_t>(port - 1)];
        // What the system says is behind the port; else a link of the ports folder to a device
        // that is not there now.
        const std::optional<PortDescription> description = serial.Describe(path);
        const QFileInfo info(DevicePathFor(path));
        const bool dangling = !description && !info.filePath().isEmpty() && info.isSymLink();
        if (!description && !dangling)
            continue;
        ConnectOutcome outcome;
        outcome.devicePath = path;
        std::unique_ptr<SerialDevice> opened = serial.Open(path, &outcome.error);
        LineSettings settings;
        if (!opened) {
            outcome.result = ConnectResult::CannotOpen;
        } else if (!opened->GetLineSettings(settings)) {
            outcome.result = ConnectResult::CannotOpen;
            outcome.error = OpenError{OpenFailure::NotASerialPort, {}, 0};
        } else {
            outcome.result = ConnectResult::Opened;
        }
        opened.reset();
        // The window's cause line: the same words for the same refusal.
        const QString cause = outcome.Opened() ? QString() : OpenCauseText(outcome);
        const QString shownDevice = description ? description->device : info.symLinkTarget();
        QJsonObject entry;
        entry[QStringLiteral("port")] = PortName(port);
        entry[QStringLiteral("device")] = shownDevice;
        entry[QStringLiteral("product")] = description ? description->product : QString();
        entry[QStringLiteral("manufacturer")] = description ? description->manufacturer : QString();
        entry[QStringLiteral("serial")] = description ? description->serial : QString();
        entry[QStringLiteral("opens")] = outcome.Opened();
        entry[QStringLiteral("cause")] = outcome.Opened() ? QJsonValue() : QJsonValue(cause);
        listed.append(entry);
        if (command.json)
            continue;
        QString state = outcome.Opened()
                            ? QStringLiteral("открывается")
                            : QStringLiteral("не открывается: %1").arg(LowerFirst(cause));
        QStringList product;
        if (description)
            for (const QString& part :
                 {description->product, description->manufacturer, description->serial})
                if (!part.isEmpty())
                    product << Printable(part);
        if (!product.isEmpty())
            state += QStringLiteral("\t") + product.join(QStringLiteral(", "));
        out.Line(QStringLiteral("%1\t%2\t%3").arg(PortName(port), Printable(shownDevice), state));
    }
    if (command.json) {
        out.Json(QJsonObject{{QStringLiteral("ports"), listed}});
    }
    if (listed.isEmpty())
        Say(QStringLiteral("ни за одним из портов COM1…COM%1 нет устройства").arg(kPortCount));
    return kExitSuccess;
}

int Read(const Command& command, SerialSystem& serial, StopFlag& stop, Output& out) {
    if (!command.dir.isEmpty() && !QDir().mkpath(command.dir)) {
        Say(QStringLiteral("не удаётся создать каталог %1").arg(Quoted(command.dir)));
        return kExitFailure;
    }
    const bool toOutput = IsStandardStream(command.file);
    if (toOutput ? !CanSendBytesToOutput() : !command.file.isEmpty() && !CanWriteAt(command.file))
        return kExitFailure;
    const SiteWork work = WorkOf(command);
    const bool archived = work.HasSite() || !command.archive.isEmpty();
    const QString folder = archived                ? work.Folder()
                           : command.dir.isEmpty() ? QStringLiteral(".")
                                                   : command.dir;
    bool journalled = true;
    ToolLog log(command.arguments);
    if (!OpenLog(log))
        return kExitFailure;

    // Each console's image is kept by its own thread as soon as it has come, so that the files
    // of many consoles are written (and synced) at once too.
    struct Kept {
        QString path;
        Failure failure;
    };
    std::vector<std::unique_ptr<PortExchange>> exchanges;
    for (const int port : command.ports)
        exchanges.push_back(std::make_unique<PortExchange>(serial, port));
    std::vector<Kept> kept(exchanges.size());
    bool failed = false;
    QJsonArray files;
    QJsonArray failures;
    ProgressLine progress(STDERR_FILENO);
    RunAtOnce(
        Pointers(exchanges),
        [&](std::size_t i) {
            PortExchange& exchange = *exchanges[i];
            if (!exchange.Connect() || !exchange.Read())
                return;
            exchange.Keeping();
            // "-": the bytes go out on the calling thread, in the consoles' order.
            if (toOutput) {
                kept[i].path = command.file;
                return;
            }
            if (command.file.isEmpty()) {
                const Outcome<QString> image =
                    WriteReadBackup(folder, exchange.Image(), exchange.Port(), exchange.ReadAt());
                if (image)
                    kept[i].path = image.Value();
                else
                    kept[i].failure = image.Fault();
            } else if (const Outcome<> written =
                           WriteSettingsFile(command.file, exchange.Image())) {
                kept[i].path = command.file;
            } else {
                kept[i].failure = written.Fault();
            }
        },
        [&](std::size_t i) {
            const PortExchange& exchange = *exchanges[i];
            log.Add(exchange.Lines());
            QString failure;
            if (exchange.ReadResult() != ReadOutcome::Received) {
                failure = ExchangeFailure(exchange);
            } else if (kept[i].path.isEmpty()) {
                failure = command.file.isEmpty()
                              ? QStringLiteral("%1: не удаётся записать файл в каталог %2: %3")
                                    .arg(PortName(exchange.Port()), Quoted(folder),
                                         SystemErrorText(kept[i].failure.error))
                              : QStringLiteral("%1: %2").arg(
                                    PortName(exchange.Port()),
                                    CannotWriteText(command.file, kept[i].failure));
            }
            if (!failure.isEmpty()) {
                Say(failure);
                failures.append(QJsonObject{{QStringLiteral("port"), PortName(exchange.Port())},
                                            {QStringLiteral("message"), failure}});
                failed = true;
                return;
            }
            // The console's own values, kept as they came: named, as the log names them.
            SayUnusualValues(exchange.Port(), exchange.Image());
            const QString path =
                command.file.isEmpty() ? QDir::cleanPath(kept[i].path) : kept[i].path;
            if (toOutput) {
                out.Bytes(ImageData(exchange.Image()));
                return;
            }
            if (work.HasSite())
                journalled =
                    Journal(work, EventRecord(work, JournalEvent::Read, exchange.Port(),
                                              exchange.Image(), kept[i].path, exchange.ReadAt())) &&
                    journalled;
            files.append(QJsonObject{{QStringLiteral("port"), PortName(exchange.Port())},
                                     {QStringLiteral("file"), path}});
            if (!command.json)
                out.Line(path);
        },
        &progress, &stop);
    const bool logSaved = SaveLog(log);
    if (command.json)
        out.Json(
            QJsonObject{{QStringLiteral("files"), files}, {QStringLiteral("failed"), failures}});
    return ExitCode(logSaved && journalled, failed);
}

// Why a backup could not be kept in the folder: the folder's own state where that is the cause.
QString BackupFailureText(const QString& folder, int error) {
    const QFileInfo info(folder);
    if (info.isSymLink() && !info.exists() && error == ENOENT)
        return QStringLiteral("%1 — ссылка на несуществующий каталог %2")
            .arg(Quoted(folder), Quoted(info.symLinkTarget()));
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 — не каталог").arg(Quoted(folder));
    return SystemErrorText(error);
}

// The log's plain line after "Резервная копия не сохранена": the folder and why.
QString BackupCauseText(const QString& folder, int error) {
    const QString text = BackupFailureText(folder, error);
    return text.startsWith(u'«') ? QStringLiteral("Каталог ") + text
                                 : QStringLiteral("Каталог %1: %2").arg(Quoted(folder), text);
}

// The image a write sent, kept in the site's folder beside the backup, and the write's record
// with the number of changes against the console's configuration read before it (unknown
// without that read). False with a message when either could not be kept.
bool KeepWritten(const SiteWork& work, const PortExchange& exchange, const ImageBytes& image,
                 bool consoleRead, Output& out) {
    const QDateTime at = QDateTime::currentDateTime();
    const Outcome<QString> kept =
        WriteReadBackup(work.Folder(), image, exchange.Port(), at, kWrittenImageWord);
    if (!kept) {
        Say(QStringLiteral("%1: посланная конфигурация не сохранена: %2")
                .arg(PortName(exchange.Port()), CannotWriteText(kept.Fault().path, kept.Fault())));
    } else {
        out.Line(QDir::cleanPath(kept.Value()));
    }
    std::optional<int> changes;
    if (consoleRead)
        changes = static_cast<int>(
            DiffChanges({exchange.Image(), true}, {image, true}, DiffScope::Console).size());
    return Journal(work, EventRecord(work, JournalEvent::Write, exchange.Port(), image,
                                     kept ? kept.Value() : QString(), at, changes)) &&
           kept.Ok();
}

int Write(const Command& command, SerialSystem& serial, StopFlag& stop, Output& out) {
    // Everything about the file is settled before the console is touched.
    const bool table = IsCsvTablePath(command.file);
    ImageBytes image{};
    QByteArray tableText;
    if (table) {
        // The table is checked now; its console fields come from the base, or from the
        // console's own configuration once the backup has read it.
        if (!LoadBase(command, image) || !ReadTableText(command.file, tableText))
            return kExitFailure;
        ImageBytes checked = image;
        if (!ApplyTable(command.file, tableText, checked))
            return kExitFailure;
        if (!command.base.isEmpty())
            image = checked;
    } else if (!LoadSettingsFile(command.file, image)) {
        return kExitFailure;
    }
    // The table over the console's configuration is only known after the read.
    const bool overConsole = table && command.base.isEmpty();
    const auto prepare = [&](ImageBytes& bytes) -> std::optional<QString> {
        if (command.second)
            bytes[kThisConsoleSecondOffset] = 1;
        if (const std::optional<ImageFault> fault = FindImageFault(bytes))
            return QStringLiteral("файл %1 не записан в пульт: %2")
                .arg(Quoted(command.file), ImageFaultText(*fault));
        return std::nullopt;
    };
    // Values the program never makes itself go out where the console holds them now: what it
    // holds is known after the backup read, or not at all without one.
    const auto unusualRefusal =
        [&](const std::optional<ImageBytes>& held) -> std::optional<QString> {
        if (command.force)
            return std::nullopt;
        const std::vector<UnusualValue> notHeld = UnusualValuesNotHeld(image, held);
        if (notHeld.empty())
            return std::nullopt;
        return UnusualValuesRefusal(command.file, command.ports.front(), held.has_value(), notHeld);
    };
    if (!overConsole) {
        std::optional<QString> refused = prepare(image);
        if (!refused && command.noBackup)
            refused = unusualRefusal(std::nullopt);
        if (refused) {
            SayLines(*refused);
            return kExitFailure;
        }
    }

    const SiteWork work = WorkOf(command);
    const QString backupFolder = work.Folder();
    ToolLog log(command.arguments);
    if (!OpenLog(log))
        return kExitFailure;
    PortExchange exchange(serial, command.ports.front());
    QString backup;
    Failure backupFailure;
    std::optional<QString> refused;
    ProgressLine progress(STDERR_FILENO);
    RunAtOnce(
        {&exchange},
        [&](std::size_t) {
            PortExchange& e = exchange;
            if (!e.Connect())
                return;
            if (!command.noBackup) {
                if (!e.Read())
                    return;
                if (!e.KeepBackup(KeepImageIn(backupFolder), [&](const Failure& failure) {
                        return BackupCauseText(backupFolder, failure.error);
                    })) {
                    // Without the backup the console's configuration would be lost: no write.
                    backupFailure = e.Backup()->Fault();
                    return;
                }
                backup = e.Backup()->Value();
            }
            if (overConsole) {
                // The table was checked before the exchange: over any base it applies.
                image = e.Image();
                ImageFromCsv(tableText, image);
                refused = prepare(image);
                if (refused)
                    return;
            }
            if (!command.noBackup) {
                refused = unusualRefusal(e.Image());
                if (refused)
                    return;
            }
            if (stop.Requested())
                return;
            e.Write(image, kWritePauseMs);
        },
        [&](std::size_t) { log.Add(exchange.Lines()); }, &progress, &stop);

    const bool logSaved = SaveLog(log);
    bool failed = false;
    if (const QString failure = ExchangeFailure(exchange); !failure.isEmpty()) {
        Say(failure);
        failed = true;
    } else if (!command.noBackup && backup.isEmpty()) {
        Say(QStringLiteral("%1: резервная копия не сохранена (%2), пульт не записан")
                .arg(PortName(exchange.Port()),
                     BackupFailureText(backupFolder, backupFailure.error)));
        failed = true;
    } else if (refused) {
        SayLines(*refused);
        failed = true;
    } else if (!exchange.Written()) {
        failed = true;
    }
    if (!backup.isEmpty())
        out.Line(QDir::cleanPath(backup));
    bool journalled = true;
    if (work.HasSite()) {
        if (!backup.isEmpty())
            journalled = Journal(work, EventRecord(work, JournalEvent::Read, exchange.Port(),
                                                   exchange.Image(), backup, exchange.ReadAt()));
        if (exchange.Written() == true)
            journalled = KeepWritten(work, exchange, image, !backup.isEmpty(), out) && journalled;
    }
    return ExitCode(logSaved && journalled, failed);
}

// Takes each source: files first, so that a missing one ends the run before any console is
// talked to, then every console at once, logging what they did. False when a source could not
// be had; *logSaved says whether the log of the consoles' exchanges was written.
bool LoadSources(const Command& command, SerialSystem& serial, StopFlag& stop,
                 std::vector<Configuration>& configurations, bool& logSaved) {
    logSaved = true;
    configurations.assign(command.sources.size(), Configuration{});
    std::vector<std::unique_ptr<PortExchange>> exchanges;
    std::vector<Configuration*> targets;
    for (std::size_t i = 0; i < command.sources.size(); ++i) {
        const Source& source = command.sources[i];
        switch (source.kind) {
        case Source::Kind::SettingsFile:
            if (!LoadSettingsFile(source.path, configurations[i].image))
                return false;
            break;
        case Source::Kind::CsvTable:
            if (!LoadBase(command, configurations[i].image) ||
                !LoadCsvTable(source.path, configurations[i].image))
                return false;
            configurations[i].hasConsoleFields = !command.base.isEmpty();
            break;
        case Source::Kind::Port:
            exchanges.push_back(std::make_unique<PortExchange>(serial, source.port));
            targets.push_back(&configurations[i]);
            break;
        }
    }
    if (exchanges.empty())
        return true;

    ToolLog log(command.arguments);
    if (!OpenLog(log))
        return false;
    bool loaded = true;
    ProgressLine progress(STDERR_FILENO);
    RunAtOnce(
        Pointers(exchanges),
        [&](std::size_t i) {
            if (exchanges[i]->Connect())
                exchanges[i]->Read();
        },
        [&](std::size_t i) {
            const PortExchange& exchange = *exchanges[i];
            log.Add(exchange.Lines());
            if (exchange.ReadResult() == ReadOutcome::Received) {
                targets[i]->image = exchange.Image();
            } else {
                Say(ExchangeFailure(exchange));
                loaded = false;
            }
        },
        &progress, &stop);
    logSaved = SaveLog(log);
    return loaded;
}

int Show(const Command& command, SerialSystem& serial, StopFlag& stop, Output& out) {
    std::vector<Configuration> configurations;
    bool logSaved = true;
    if (!LoadSources(command, serial, stop, configurations, logSaved))
        return kExitFailure;
    const Configuration& shown = configurations.front();
    if (command.csv) {
        // The window's CSV save, without the byte order mark: in a pipe it is noise.
        QByteArray text = CsvFromImage(shown.image);
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        // Its lines end in CR LF as in the saved file, on every system and in every stream.
        out.Text(QString::fromUtf8(text));
    } else if (command.json) {
        out.Json(ConfigurationJson(shown));
    } else {
        for (const QString& line : ShowLines(shown))
            out.Line(line);
    }
    return ExitCode(logSaved, false);
}

// A changed value as the JSON of `zumir diff` has always given it: a present name in straight
// quotes.
QString JsonDiffValue(const QString& value, bool named, bool absent) {
    return named && !absent ? QStringLiteral("\"%1\"").arg(value) : value;
}

int Diff(const Command& command, SerialSystem& serial, StopFlag& stop, Output& out) {
    std::vector<Configuration> configurations;
    bool logSaved = true;
    // As diff and cmp have it: trouble is 2, so that 1 always means "different".
    if (!LoadSources(command, serial, stop, configurations, logSaved))
        return kExitTrouble;
    const std::vector<DiffChange> changes = DiffChanges(configurations[0], configurations[1]);
    if (command.json) {
        QJsonArray list;
        for (const DiffChange& change : changes)
            list.append(QJsonObject{
                {QStringLiteral("row"), change.row == 0 ? QJsonValue() : QJsonValue(change.row)},
                {QStringLiteral("field"), change.field},
                {QStringLiteral("from"),
                 JsonDiffValue(change.from, change.named, change.fromAbsent)},
                {QStringLiteral("to"), JsonDiffValue(change.to, change.named, change.toAbsent)}});
        out.Json(QJsonObject{{QStringLiteral("equal"), changes.empty()},
                             {QStringLiteral("changes"), list}});
    } else {
        for (const QString& line : DiffChangeLines(changes))
            out.Line(line);
    }
    if (!changes.empty())
        return kExitFailure;
    return ExitCode(logSaved, false);
}

int History(const Command& command, Output& out) {
    const SiteWork work = WorkOf(command);
    const QString folder = work.Folder();
    const Outcome<std::vector<JournalRecord>> journal = ReadJournal(folder);
    if (!journal) {
        SayUnreadable(QDir::cleanPath(journal.Fault().path), journal.Fault());
        return kExitFailure;
    }
    // Sites whose names differ only in what a folder's name cannot hold share the journal.
    std::vector<const JournalRecord*> events;
    for (const JournalRecord& record : journal.Value())
        if (record.site == command.site)
            events.push_back(&record);
    std::reverse(events.begin(), events.end());
    if (command.json) {
        QJsonArray list;
        for (const JournalRecord* record : events)
            list.append(QJsonObject{
                {QStringLiteral("at"),
                 record->at.toOffsetFromUtc(record->at.offsetFromUtc()).toString(Qt::ISODate)},
                {QStringLiteral("technician"), record->technician},
                {QStringLiteral("port"), record->port},
                {QStringLiteral("console"), record->console},
                {QStringLiteral("event"), JournalEventText(record->event)},
                {QStringLiteral("file"), record->file.isEmpty()
                                             ? QJsonValue()
                                             : QJsonValue(EventFilePath(folder, *record))},
                {QStringLiteral("changes"),
                 record->changes ? QJsonValue(*record->changes) : QJsonValue()}});
        out.Json(
            QJsonObject{{QStringLiteral("site"), command.site}, {QStringLiteral("events"), list}});
    } else {
        if (!events.empty())
            out.Line(QStringLiteral("Дата и время\tТехник\tПорт\tПульт\tСобытие\tФайл\tИзменений"));
        for (const JournalRecord* record : events)
            out.Line(
                QStringList{record->at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            Printable(record->technician), record->port,
                            QString::number(record->console), JournalEventText(record->event),
                            record->file.isEmpty() ? QString() : EventFilePath(folder, *record),
                            record->changes ? QString::number(*record->changes) : QString()}
                    .join(u'\t'));
    }
    if (events.empty())
        Say(QStringLiteral("в архиве %1 нет событий объекта %2")
                .arg(Quoted(QDir::cleanPath(work.archiveRoot)), Quoted(command.site)));
    return kExitSuccess;
}

int Report(const Command& command) {
    const QFileInfo event(command.event);
    const QString folder = event.path();
    const Outcome<std::vector<JournalRecord>> journal = ReadJournal(folder);
    if (!journal) {
        SayUnreadable(QDir::cleanPath(journal.Fault().path), journal.Fault());
        return kExitFailure;
    }
    const std::vector<JournalRecord>& records = journal.Value();
    std::optional<std::size_t> found;
    bool otherEvent = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (QDir::cleanPath(records[i].file) != event.fileName())
            continue;
        if (records[i].event == JournalEvent::Write)
            found = i;
        else
            otherEvent = true;
    }
    if (!found) {
        Say(otherEvent
                ? QStringLiteral("%1 — не запись: отчёт делается о записи (файл "
                                 "…_запись.zmr, как его печатает «zumir history»)")
                      .arg(Quoted(command.event))
                : QStringLiteral("записи %1 нет в журнале %2")
                      .arg(Quoted(command.event),
                           Quoted(QDir::cleanPath(QDir(folder).filePath(kJournalFileName)))));
        return kExitFailure;
    }
    const WriteReport report = ReportOfWrite(folder, records, *found);
    if (!report.changesUnknown.isEmpty())
        Say(QStringLiteral("изменения записи неизвестны: %1").arg(report.changesUnknown));
    if (const Outcome<> written = WriteReportPdf(WriteReportHtml(report), command.file); !written) {
        Say(CannotWriteText(command.file, written.Fault()));
        return kExitFailure;
    }
    return kExitSuccess;
}

int Convert(const Command& command) {
    const Source& in = command.sources[0];
    const Source& out = command.sources[1];
    if (in.kind == Source::Kind::SettingsFile) {
        ImageBytes image{};
        if (!LoadSettingsFile(in.path, image))
            return kExitFailure;
        if (const Outcome<> written = WriteCsvTableFile(out.path, CsvFromImage(image)); !written) {
            Say(CannotWriteText(out.path, written.Fault()));
            return kExitFailure;
        }
        return kExitSuccess;
    }
    ImageBytes image{};
    if (!LoadBase(command, image) || !LoadCsvTable(in.path, image))
        return kExitFailure;
    if (const Outcome<> written = WriteSettingsFile(out.path, image); !written) {
        Say(CannotWriteText(out.path, written.Fault()));
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace

int RunTool(const QStringList& arguments, SerialSystem& serial, StopFlag& stop) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.usageError.isEmpty()) {
        Say(parsed.usageError + QStringLiteral(" (справка: zumir --help)"));
        return kExitUsage;
    }
    const Command& command = parsed.command;
    // As diff and cmp have it: trouble is 2, so that 1 always means "different".
    const int trouble = command.kind == CommandKind::Diff ? kExitTrouble : kExitFailure;
    Output out;
    int code = kExitUsage;
    try {
        switch (command.kind) {
        case CommandKind::Help:
            out.Text(command.helpTopic ? CommandHelpText(*command.helpTopic) : HelpText());
            code = kExitSuccess;
            break;
        case CommandKind::Version:
            out.Line(QStringLiteral("zumir %1").arg(QStringLiteral(ZUMIR_VERSION)));
            code = kExitSuccess;
            break;
        case CommandKind::Ports:
            code = Ports(command, serial, out);
            break;
        case CommandKind::Read:
            code = Read(command, serial, stop, out);
            break;
        case CommandKind::Write:
            code = Write(command, serial, stop, out);
            break;
        case CommandKind::Show:
            code = Show(command, serial, stop, out);
            break;
        case CommandKind::Diff:
            code = Diff(command, serial, stop, out);
            break;
        case CommandKind::Convert:
            code = Convert(command);
            break;
        case CommandKind::History:
            code = History(command, out);
            break;
        case CommandKind::Report:
            code = Report(command);
            break;
        }
    } catch (const Error& error) {
        Say(error.Message());
        code = trouble;
    } catch (const std::exception& error) {
        Say(QString::fromLocal8Bit(error.what()));
        code = trouble;
    }
    // Results that did not reach their reader are no success, whatever else was done.
    if (const int failed = out.Failure()) {
        QString cause;
        if (failed == EBADF)
            cause = QStringLiteral("он закрыт");
        else if (failed == EPIPE)
            cause = QStringLiteral("читавшая его программа завершилась");
        else
            cause = SystemErrorText(failed);
        Say(QStringLiteral("ошибка записи в стандартный вывод: %1").arg(cause));
        if (code == kExitSuccess || code == kExitLogNotWritten || command.kind == CommandKind::Diff)
            code = trouble;
    }
    // A run that a signal ended says so in its exit code, whatever it managed meanwhile.
    if (const int stopped = stop.ExitCode())
        return stopped;
    return code;
}

} // namespace zumir::cli
