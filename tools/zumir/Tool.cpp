#include "Tool.h"

#include "CliArguments.h"
#include "ConfigurationText.h"
#include "ConsoleRuns.h"
#include "ProgressLine.h"
#include "ToolLog.h"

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

#include <cerrno>
#include <cstdio>
#include <memory>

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
    if (exchange.ReadResult() == ReadOutcome::PacketError)
        return QStringLiteral("%1: пульт не прислал конфигурацию целиком (ошибка пакета)")
            .arg(port);
    if (exchange.ReadResult() == ReadOutcome::ControlByteError)
        return QStringLiteral("%1: в ответе пульта неверный контрольный байт").arg(port);
    if (exchange.Written() == false)
        return QStringLiteral("%1: запись в пульт не удалась").arg(port);
    return {};
}

// A byte as two upper-case hexadecimal digits.
QString Hex(int byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper();
}

QString FaultText(const ImageFault& fault) {
    switch (fault.kind) {
    case ImageFault::Kind::ControlByte:
        return QStringLiteral("контрольный байт 0x%1, а должен быть 0x34").arg(Hex(fault.value));
    case ImageFault::Kind::AddressCount:
        return QStringLiteral("количество адресов %1 вне 1…512").arg(fault.value);
    case ImageFault::Kind::TypeCode:
        return QStringLiteral("строка %1: код типа %2, а допустимы 0, 1 и 2")
            .arg(fault.row)
            .arg(fault.value);
    case ImageFault::Kind::LineCode:
        return QStringLiteral("строка %1: у типа «Цифр. АУ» нет линии, а байт линии %2")
            .arg(fault.row)
            .arg(fault.value);
    case ImageFault::Kind::NameByte:
        return QStringLiteral("строка %1: в имени байт 0x%2, не буква кодовой страницы 1251")
            .arg(fault.row)
            .arg(Hex(fault.value));
    }
    return {};
}

// Reads a settings file as the window's load does; false with a message when it cannot be read.
bool LoadSettingsFile(const QString& path, ImageBytes& image) {
    errno = 0;
    if (ReadSettingsFile(path, image))
        return true;
    const int error = errno;
    const QFileInfo info(path);
    QString reason;
    if (info.isDir())
        reason = SystemErrorText(EISDIR);
    else if (info.exists() && !info.isFile())
        reason = QStringLiteral("это не обычный файл");
    else if (error != 0)
        reason = SystemErrorText(error);
    else
        reason = QStringLiteral("файл не открывается");
    Say(QStringLiteral("не удаётся прочитать файл %1: %2").arg(Quoted(path), reason));
    return false;
}

// Keeps the image in a new file of its own in folder, named for the port and the time of the
// read as the window names its backups; returns its path, or empty (errno set) when it could not
// be written.
QString KeepImage(const QString& folder, int port, const QDateTime& readAt,
                  const ImageBytes& image) {
    if (!QDir().mkpath(folder)) {
        errno = EACCES;
        return {};
    }
    const BackupOutcome kept = WriteReadBackup(folder, image, port, readAt);
    errno = kept.error;
    return kept.path;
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

std::vector<PortExchange*> Pointers(const std::vector<std::unique_ptr<PortExchange>>& owned) {
    std::vector<PortExchange*> pointers;
    pointers.reserve(owned.size());
    for (const auto& exchange : owned)
        pointers.push_back(exchange.get());
    return pointers;
}

int Ports(SerialSystem& serial) {
    int listed = 0;
    for (int port = 1; port <= kPortCount; ++port) {
        const QString& path = PortPaths[static_cast<std::size_t>(port - 1)];
        const QString device = DevicePathFor(path);
        const QFileInfo info(device);
        if (device.isEmpty() || (!info.exists() && !info.isSymLink()))
            continue;
        QString state;
        std::unique_ptr<SerialDevice> opened = serial.Open(path);
        LineSettings settings;
        if (!opened)
            state = info.exists() ? QStringLiteral("не открывается")
                                  : QStringLiteral("не открывается: нет устройства");
        else if (!opened->GetLineSettings(settings))
            state = QStringLiteral("не открывается: это не последовательный порт");
        else
            state = QStringLiteral("открывается");
        opened.reset();
        Print(QStringLiteral("%1\t%2\t%3")
                  .arg(PortName(port), Printable(info.isSymLink() ? info.symLinkTarget() : device),
                       state));
        ++listed;
    }
    if (listed == 0)
        Say(QStringLiteral("ни за одним из портов COM1…COM%1 нет устройства").arg(kPortCount));
    return kExitSuccess;
}

int Read(const Command& command, SerialSystem& serial) {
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
        int error = 0;
    };
    std::vector<std::unique_ptr<PortExchange>> exchanges;
    for (const int port : command.ports)
        exchanges.push_back(std::make_unique<PortExchange>(serial, port));
    std::vector<Kept> kept(exchanges.size());
    bool failed = false;
    ProgressLine progress(STDERR_FILENO);
    RunAtOnce(
        Pointers(exchanges),
        [&](std::size_t i) {
            PortExchange& exchange = *exchanges[i];
            if (!exchange.Connect() || !exchange.Read())
                return;
            exchange.Keeping();
            if (command.file.isEmpty()) {
                kept[i].path =
                    KeepImage(folder, exchange.Port(), exchange.ReadAt(), exchange.Image());
                kept[i].error = kept[i].path.isEmpty() ? errno : 0;
            } else if (WriteSettingsFile(command.file, exchange.Image(), &kept[i].error)) {
                kept[i].path = command.file;
            }
        },
        [&](std::size_t i) {
            const PortExchange& exchange = *exchanges[i];
            log.Add(exchange.Lines());
            if (exchange.ReadResult() != ReadOutcome::Received) {
                Say(ExchangeFailure(exchange));
                failed = true;
            } else if (kept[i].path.isEmpty()) {
                Say(command.file.isEmpty()
                        ? QStringLiteral("%1: не удаётся записать файл в каталог %2: %3")
                              .arg(PortName(exchange.Port()), Quoted(folder),
                                   SystemErrorText(kept[i].error))
                        : QStringLiteral("%1: не удаётся записать файл %2: %3")
                              .arg(PortName(exchange.Port()), Quoted(command.file),
                                   SystemErrorText(kept[i].error)));
                failed = true;
            } else {
                Print(command.file.isEmpty() ? QDir::cleanPath(kept[i].path) : kept[i].path);
            }
        },
        &progress);
    failed = !SaveLog(log) || failed;
    return failed ? kExitFailure : kExitSuccess;
}

int Write(const Command& command, SerialSystem& serial) {
    // Everything about the file is settled before the console is touched.
    const QFileInfo info(command.file);
    ImageBytes image{};
    if (!LoadSettingsFile(command.file, image))
        return kExitFailure;
    if (info.size() != kImageSize) {
        Say(QStringLiteral("файл %1 не записан в пульт: в нём %2 байт, а в файле настроек ровно "
                           "%3")
                .arg(Quoted(command.file))
                .arg(info.size())
                .arg(kImageSize));
        return kExitFailure;
    }
    if (command.second)
        image[kThisConsoleSecondOffset] = 1;
    if (const std::optional<ImageFault> fault = FindImageFault(image)) {
        Say(QStringLiteral("файл %1 не записан в пульт: %2")
                .arg(Quoted(command.file), FaultText(*fault)));
        return kExitFailure;
    }

    ToolLog log(command.arguments);
    if (!OpenLog(log))
        return kExitFailure;
    PortExchange exchange(serial, command.ports.front());
    QString backup;
    int backupError = 0;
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
                e.Keeping();
                backup = KeepImage(kBackupFolder, e.Port(), e.ReadAt(), e.Image());
                if (backup.isEmpty()) {
                    // Without the backup the console's configuration would be lost: no write.
                    backupError = errno;
                    e.LogPlain(QStringLiteral("Резервная копия не сохранена"));
                    return;
                }
            }
            e.Write(image, kWritePauseMs);
        },
        [&](std::size_t) { log.Add(exchange.Lines()); }, &progress);

    bool failed = !SaveLog(log);
    if (const QString failure = ExchangeFailure(exchange); !failure.isEmpty()) {
        Say(failure);
        failed = true;
    } else if (!command.noBackup && backup.isEmpty()) {
        Say(QStringLiteral("%1: резервная копия не сохранена (%2), пульт не записан")
                .arg(PortName(exchange.Port()), SystemErrorText(backupError)));
        failed = true;
    }
    if (!backup.isEmpty())
        Print(QDir::cleanPath(backup));
    return failed ? kExitFailure : kExitSuccess;
}

// Takes each source: files first, so that a missing one ends the run before any console is
// talked to, then every console at once, logging what they did.
bool LoadSources(const Command& command, SerialSystem& serial,
                 std::vector<Configuration>& configurations) {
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
            Say(QStringLiteral("таблицы CSV пока не поддерживаются: %1").arg(Quoted(source.path)));
            return false;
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
        &progress);
    return SaveLog(log) && loaded;
}

int Show(const Command& command, SerialSystem& serial) {
    std::vector<Configuration> configurations;
    if (!LoadSources(command, serial, configurations))
        return kExitFailure;
    for (const QString& line : ShowLines(configurations.front()))
        Print(line);
    return kExitSuccess;
}

int Diff(const Command& command, SerialSystem& serial) {
    std::vector<Configuration> configurations;
    if (!LoadSources(command, serial, configurations))
        return kExitFailure;
    const QStringList differences = DiffLines(configurations[0], configurations[1]);
    for (const QString& line : differences)
        Print(line);
    return differences.isEmpty() ? kExitSuccess : kExitFailure;
}

} // namespace

int RunTool(const QStringList& arguments, SerialSystem& serial) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.usageError.isEmpty()) {
        Say(parsed.usageError + QStringLiteral(" (справка: zumir --help)"));
        return kExitUsage;
    }
    const Command& command = parsed.command;
    try {
        switch (command.kind) {
        case CommandKind::Help:
            WriteConsoleText(stdout, HelpText());
            return kExitSuccess;
        case CommandKind::Version:
            Print(QStringLiteral("zumir %1").arg(QStringLiteral(ZUMIR_VERSION)));
            return kExitSuccess;
        case CommandKind::Ports:
            return Ports(serial);
        case CommandKind::Read:
            return Read(command, serial);
        case CommandKind::Write:
            return Write(command, serial);
        case CommandKind::Show:
            return Show(command, serial);
        case CommandKind::Diff:
            return Diff(command, serial);
        case CommandKind::Convert:
            Say(QStringLiteral("таблицы CSV пока не поддерживаются"));
            return kExitFailure;
        }
    } catch (const Error& error) {
        Say(error.Message());
        return kExitFailure;
    } catch (const std::exception& error) {
        Say(QString::fromLocal8Bit(error.what()));
        return kExitFailure;
    }
    return kExitUsage;
}

} // namespace zumir::cli
