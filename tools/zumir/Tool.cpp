#include "Tool.h"

#include "CliArguments.h"
#include "ConfigurationText.h"
#include "ConsoleRuns.h"
#include "ProgressLine.h"
#include "ToolLog.h"

#include "files/CsvTable.h"
#include "files/ReadBackup.h"
#include "files/SettingsFile.h"
#include "link/ConsoleExchange.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "model/ImageCheck.h"
#include "platform/ConsoleText.h"
#include "platform/Error.h"
#include "platform/MachineSerial.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace zumir::cli {
namespace {

// The backups of the consoles' configurations before a write, beside "log.txt" as the window
// keeps them.
const QString kBackupFolder = QStringLiteral("backups");

// The file-to-console command's pause between the write command and the block.
constexpr unsigned kWritePauseMs = 1;

void WriteLine(std::FILE* stream, const QString& line) {
    WriteConsoleText(stream, line + u'\n');
}

// A result, to standard output.
void Print(const QString& line) {
    WriteLine(stdout, line);
}

// Bytes as they are, to standard output.
void PrintBytes(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// One JSON document, to standard output.
void PrintJson(const QJsonObject& object) {
    PrintBytes(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A message, to standard error.
void Say(const QString& message) {
    WriteLine(stderr, QStringLiteral("zumir: ") + message);
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(Printable(text));
}

QString PortName(int port) {
    return QStringLiteral("COM%1").arg(port);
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
    if (exchange.Written() == false)
        return QStringLiteral("%1: запись в пульт не удалась").arg(port);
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

// The message of a file that could not be written.
QString CannotWriteText(const QString& path, const Failure& failure) {
    return QStringLiteral("не удаётся записать файл %1: %2")
        .arg(Quoted(path), SystemErrorText(failure.error));
}

// Reads a settings file as the window's load does; false with a message when it cannot be read.
bool LoadSettingsFile(const QString& path, ImageBytes& image) {
    const Outcome<qint64> read = ReadSettingsFile(path, image);
    if (read)
        return true;
    SayUnreadable(path, read.Fault());
    return false;
}

// Keeps the image in a new file of its own in folder (made when missing), named for the port and
// the time of the read as the window names its backups: the session's backup step. The value is
// its path; a failure has the errno of the step that failed.
BackupStep KeepImageIn(const QString& folder) {
    return [folder](const ImageBytes& image, int port, const QDateTime& readAt) {
        return WriteReadBackup(folder, image, port, readAt);
    };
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

int Ports(const Command& command, SerialSystem& serial) {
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
        Print(QStringLiteral("%1\t%2\t%3").arg(PortName(port), Printable(shownDevice), state));
    }
    if (command.json) {
        PrintJson(QJsonObject{{QStringLiteral("ports"), listed}});
    }
    if (listed.isEmpty())
        Say(QStringLiteral("ни за одним из портов COM1…COM%1 нет устройства").arg(kPortCount));
    return kExitSuccess;
}

int Read(const Command& command, SerialSystem& serial, StopFlag& stop) {
    if (!command.dir.isEmpty() && !QDir().mkpath(command.dir)) {
        Say(QStringLiteral("не удаётся создать каталог %1").arg(Quoted(command.dir)));
        return kExitFailure;
    }
    const QString folder = command.dir.isEmpty() ? QStringLiteral(".") : command.dir;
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
            files.append(QJsonObject{{QStringLiteral("port"), PortName(exchange.Port())},
                                     {QStringLiteral("file"), path}});
            if (!command.json)
                Print(path);
        },
        &progress, &stop);
    const bool logSaved = SaveLog(log);
    if (command.json)
        PrintJson(
            QJsonObject{{QStringLiteral("files"), files}, {QStringLiteral("failed"), failures}});
    return ExitCode(logSaved, failed);
}

// Why a backup could not be kept in the folder: the folder's own state where that is the cause.
QString BackupFailureText(const QString& folder, int error) {
    const QFileInfo info(folder);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("%1 — ссылка на несуществующий каталог %2")
            .arg(Quoted(folder), Quoted(info.symLinkTarget()));
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 — не каталог").arg(Quoted(folder));
    return SystemErrorText(error);
}

int Write(const Command& command, SerialSystem& serial, StopFlag& stop) {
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
    } else {
        const QFileInfo info(command.file);
        if (!LoadSettingsFile(command.file, image))
            return kExitFailure;
        if (info.size() != kImageSize) {
            Say(QStringLiteral("файл %1 не записан в пульт: в нём %2 байт, а в файле настроек "
                               "ровно %3")
                    .arg(Quoted(command.file))
                    .arg(info.size())
                    .arg(kImageSize));
            return kExitFailure;
        }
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
            Say(*refused);
            return kExitFailure;
        }
    }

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
                if (!e.KeepBackup(KeepImageIn(kBackupFolder))) {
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
                     BackupFailureText(kBackupFolder, backupFailure.error)));
        failed = true;
    } else if (refused) {
        Say(*refused);
        failed = true;
    } else if (!exchange.Written()) {
        failed = true;
    }
    if (!backup.isEmpty())
        Print(QDir::cleanPath(backup));
    return ExitCode(logSaved, failed);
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

int Show(const Command& command, SerialSystem& serial, StopFlag& stop) {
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
        PrintBytes(text);
    } else if (command.json) {
        PrintJson(ConfigurationJson(shown));
    } else {
        for (const QString& line : ShowLines(shown))
            Print(line);
    }
    return ExitCode(logSaved, false);
}

int Diff(const Command& command, SerialSystem& serial, StopFlag& stop) {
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
                {QStringLiteral("from"), change.from},
                {QStringLiteral("to"), change.to}});
        PrintJson(QJsonObject{{QStringLiteral("equal"), changes.empty()},
                              {QStringLiteral("changes"), list}});
    } else {
        for (const QString& line : DiffLines(configurations[0], configurations[1]))
            Print(line);
    }
    if (!changes.empty())
        return kExitFailure;
    return ExitCode(logSaved, false);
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
    try {
        int code = kExitUsage;
        switch (command.kind) {
        case CommandKind::Help:
            WriteConsoleText(stdout, CommandHelpText(command.helpTopic));
            return kExitSuccess;
        case CommandKind::Version:
            Print(QStringLiteral("zumir %1").arg(QStringLiteral(ZUMIR_VERSION)));
            return kExitSuccess;
        case CommandKind::Ports:
            code = Ports(command, serial);
            break;
        case CommandKind::Read:
            code = Read(command, serial, stop);
            break;
        case CommandKind::Write:
            code = Write(command, serial, stop);
            break;
        case CommandKind::Show:
            code = Show(command, serial, stop);
            break;
        case CommandKind::Diff:
            code = Diff(command, serial, stop);
            break;
        case CommandKind::Convert:
            code = Convert(command);
            break;
        }
        // A run that a signal ended says so in its exit code, whatever it managed meanwhile.
        if (const int stopped = stop.ExitCode())
            return stopped;
        return code;
    } catch (const Error& error) {
        Say(error.Message());
        return command.kind == CommandKind::Diff ? kExitTrouble : kExitFailure;
    } catch (const std::exception& error) {
        Say(QString::fromLocal8Bit(error.what()));
        return command.kind == CommandKind::Diff ? kExitTrouble : kExitFailure;
    }
}

} // namespace zumir::cli
