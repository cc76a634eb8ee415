// The settings file commands.
#include "app/Unit1.h"

#include "app/TableUndo.h"

#include "app/DifferencesDialog.h"
#include "app/SettingsDialog.h"
#include "app/StringGrid.h"
#include "files/CsvTable.h"
#include "files/SettingsFile.h"
#include "log/EventLog.h"
#include "model/ConfigDifferences.h"
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/ImageConversions.h"
#include "model/PrintableText.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <optional>

namespace {

// Loads the named file as the load command does: a name ending in ".csv" is a CSV table, any
// other name a settings file. A table is checked whole before anything of the window changes.
// True when the window now shows the file; the log tells which file, or why it was not opened.
bool LoadNamedFile(const QString& path, zumir::ConfigDocument& document, zumir::EventLog& log) {
    const QString loaded = QStringLiteral(" Загружено из файла ") + QFileInfo(path).fileName();
    if (zumir::IsCsvTablePath(path)) {
        const zumir::Outcome<QByteArray> text = zumir::ReadCsvTableFile(path);
        if (!text) {
            zumir::LogOpenFailure(log, path, text.Fault());
            return false;
        }
        const zumir::CsvTable table = zumir::ParseCsvTable(text.Value());
        if (!table.Ok())
            throw zumir::Error(zumir::CsvFaultText(table.fault));
        zumir::ApplyCsvTable(table.rows, document.RowTypes(), document);
        log.LogEvent(loaded);
        return true;
    }
    // The file is closed once the image has been shown.
    zumir::UniqueFd file;
    const zumir::Outcome<qint64> read = zumir::ReadSettingsFile(path, document.Image(), &file);
    if (!read) {
        zumir::LogOpenFailure(log, path, read.Fault());
        return false;
    }
    zumir::DecodeImage(document.Image(), document.RowTypes(), document);
    log.LogEvent(loaded);
    // A file of another size loads all the same, as it always has; the log says so.
    if (const QString size = zumir::SettingsFileSizeText(path, read.Value()); !size.isNull())
        log.LogLine(size);
    // Shown as it is, as a file of this format always was: the operator learns what of it the
    // program would not have made itself, as a read names it, and what would not go to a
    // console as it stands.
    if (const std::optional<zumir::ImageFault> fault = zumir::FindImageFault(document.Image()))
        log.LogLine(QStringLiteral("Файл настроек не годится для пульта: ") +
                    zumir::ImageFaultText(*fault));
    for (const QString& line : zumir::UnusualValueLines(zumir::FindUnusualValues(document.Image()),
                                                        zumir::kUnusualValueLogLines))
        log.LogLine(line);
    return true;
}

// Reads the named file as the load reads it (a CSV table by its name, checked whole; a settings
// file of any size over the window's image, as a load starts from it), into a configuration of its
// own: nothing of the window changes. A file that cannot be read is logged as a load logs it; a
// faulty table ends the command with the load's text.
std::optional<zumir::Configuration>
ReadComparedFile(const QString& path, const zumir::ImageBytes& base, zumir::EventLog& log) {
    if (zumir::IsCsvTablePath(path)) {
        const zumir::Outcome<QByteArray> text = zumir::ReadCsvTableFile(path);
        if (!text) {
            zumir::LogOpenFailure(log, path, text.Fault());
            return std::nullopt;
        }
        // A table has no flags and no button count: only the count and the rows are compared.
        zumir::Configuration table{base, false};
        const zumir::CsvFault fault = zumir::ImageFromCsv(text.Value(), table.image);
        if (fault.kind != zumir::CsvFaultKind::None)
            throw zumir::Error(zumir::CsvFaultText(fault));
        return table;
    }
    zumir::Configuration file{base, true};
    zumir::UniqueFd locked;
    if (const zumir::Outcome<qint64> read = zumir::ReadSettingsFile(path, file.image, &locked);
        !read) {
        zumir::LogOpenFailure(log, path, read.Fault());
        return std::nullopt;
    }
    return file;
}

} // namespace

void TForm1::CompareFileActionExecute() {
    StringGrid1->FinishEdit();
    // The table as a save would keep it: a faulty cell ends the command with its box.
    EncodeWindow(EncodeFor::File);
    const QString path =
        zumir::ChooseSettingsFile(OpenDialog1, zumir::DialogFileTypes::SettingsAndCsv);
    const std::optional<zumir::Configuration> file =
        ReadComparedFile(path, Document().Image(), Log());
    if (!file)
        return;
    const std::vector<zumir::DiffChange> changes =
        zumir::DiffChanges(*file, {Document().Image(), true});
    zumir::ShowDifferences(
        this, QStringLiteral("Сравнение с файлом"),
        QStringLiteral("Файл «%1» → таблица").arg(zumir::Printable(QFileInfo(path).fileName())),
        changes, [this](const zumir::DiffChange& change) { ShowChangedField(change); });
}

void TForm1::Button3Click() {
    LoadSettingsFromPath(
        zumir::ChooseSettingsFile(OpenDialog1, zumir::DialogFileTypes::SettingsAndCsv));
}

bool TForm1::LoadSettingsFromPath(const QString& path) {
    // A load replaces the table: one step of the undo history.
    bool loaded = false;
    tableUndo_->Record(QStringLiteral("загрузка"), [this, &path, &loaded] {
        if (!LoadNamedFile(path, Document(), Log()))
            return;
        fileName_ = QFileInfo(path).fileName();
        MarkContentKept();
        loaded = true;
    });
    return loaded;
}

void TForm1::Button4Click() {
    SaveConfigurationToFile();
}

bool TForm1::SaveConfigurationToFile() {
    // A faulty cell ends the save here, before any dialog: a CSV table is refused exactly where a
    // settings file would be. The file keeps the button count shown.
    EncodeWindow(EncodeFor::File);
    const QString path =
        zumir::SaveSettingsFileFrom(SaveDialog1, Log(), Document().Image(), Document());
    if (path.isNull())
        return false;
    fileName_ = QFileInfo(path).fileName();
    MarkContentKept();
    return true;
}
