// The settings file commands.
#include "app/Unit1.h"

#include "app/SettingsDialog.h"
#include "files/CsvTable.h"
#include "files/SettingsFile.h"
#include "log/EventLog.h"
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/Error.h"

namespace {

// Loads the named file as the load command does: a name ending in ".csv" is a CSV table, any
// other name a settings file. A table is checked whole before anything of the window changes.
// True when the window now shows the file.
bool LoadNamedFile(const QString& path, zumir::RunState& state, zumir::EventLog& log,
                   zumir::TableWindow& window) {
    if (zumir::IsCsvTablePath(path)) {
        QByteArray text;
        if (!zumir::ReadCsvTableFile(path, text)) {
            log.LogEvent(QStringLiteral("->Ошибка открытия"));
            return false;
        }
        const zumir::CsvTable table = zumir::ParseCsvTable(text);
        if (!table.Ok())
            throw zumir::Error(zumir::CsvFaultText(table.fault));
        zumir::ApplyCsvTable(table.rows, state.RowTypes, window);
        return true;
    }
    // The file is closed once the image has been shown.
    zumir::UniqueFd file;
    if (!zumir::ReadSettingsFile(path, state.ConfigImage, &file)) {
        log.LogEvent(QStringLiteral("->Ошибка открытия"));
        return false;
    }
    zumir::DecodeImage(state.ConfigImage, state.RowTypes, window);
    // Shown as it is, as a file of this format always was: the operator learns that it would
    // not go to a console as it stands.
    if (const std::optional<zumir::ImageFault> fault = zumir::FindImageFault(state.ConfigImage))
        log.LogLine(QStringLiteral("Файл настроек не годится для пульта: ") +
                    zumir::ImageFaultText(*fault));
    return true;
}

} // namespace

void TForm1::Button3Click() {
    if (LoadNamedFile(
            zumir::ChooseSettingsFile(OpenDialog1, zumir::DialogFileTypes::SettingsAndCsv), state_,
            Log(), *this))
        MarkContentKept();
}

void TForm1::LoadSettingsFromPath(const QString& path) {
    if (LoadNamedFile(path, state_, Log(), *this))
        MarkContentKept();
}

void TForm1::Button4Click() {
    SaveConfigurationToFile();
}

bool TForm1::SaveConfigurationToFile() {
    // A cell without an integer ends the save here, before any dialog: a CSV table is refused
    // exactly where a settings file would be.
    zumir::EncodeImage(state_.ConfigImage, state_.RowTypes, *this);
    if (!zumir::SaveSettingsFileFrom(SaveDialog1, Log(), state_.ConfigImage, *this))
        return false;
    MarkContentKept();
    return true;
}
