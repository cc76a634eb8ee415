// The settings file commands.
#include "app/Unit1.h"

#include "app/SettingsDialog.h"
#include "files/SettingsFile.h"
#include "log/EventLog.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"

void TForm1::Button3Click() {
    // The file is closed once the image has been shown.
    zumir::UniqueFd file;
    if (!zumir::LoadSettingsFileInto(OpenDialog1, Log(), state_.ConfigImage, &file))
        return;
    zumir::DecodeImage(state_.ConfigImage, state_.RowTypes, *this);
    MarkContentKept();
}

void TForm1::LoadSettingsFromPath(const QString& path) {
    zumir::UniqueFd file;
    if (!zumir::ReadSettingsFile(path, state_.ConfigImage, &file)) {
        Log().LogEvent(QStringLiteral("->Ошибка открытия"));
        return;
    }
    zumir::DecodeImage(state_.ConfigImage, state_.RowTypes, *this);
    MarkContentKept();
}

void TForm1::Button4Click() {
    SaveConfigurationToFile();
}

bool TForm1::SaveConfigurationToFile() {
    // A cell without an integer ends the save here, before any dialog.
    zumir::EncodeImage(state_.ConfigImage, state_.RowTypes, *this);
    if (!zumir::SaveSettingsFileFrom(SaveDialog1, Log(), state_.ConfigImage))
        return false;
    MarkContentKept();
    return true;
}
