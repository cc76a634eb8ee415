// The console link commands.
#include "app/Unit1.h"

#include "files/SettingsFile.h"
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/ExclusiveFile.h"
#include "platform/Sleep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>

void TForm1::ConnectConsole() {
    if (!zumir::ConnectPort(ComboBox1->currentIndex()))
        return;
    if (ReadConsole()) {
        zumir::LogEvent(QStringLiteral(" Прочитано"));
        CheckBox1->setVisible(true);
    } else {
        zumir::LogEvent(QStringLiteral(" Ошибка чтения"));
        zumir::ClosePort();
    }
}

bool TForm1::ReadConsole() {
    if (!zumir::ReceiveImage(state_.ConfigImage))
        return false;
    zumir::DecodeImage(state_.ConfigImage, state_.RowTypes, *this);
    return true;
}

void TForm1::Button5Click() {
    ConnectConsole();
}

void TForm1::Button6Click() {
    zumir::LogEvent(QStringLiteral(" Отключено"));
    zumir::ClosePort();
}

void TForm1::Button1Click() {
    // Encoded before anything goes out: a cell that fails must not leave the console waiting
    // for a block after its write command.
    zumir::EncodeImage(state_.ConfigImage, state_.RowTypes, *this);
    // On failure the edits were not written: the table stays for another try.
    if (!zumir::SendImage(state_.ConfigImage, 0))
        return;
    zumir::LogEvent(QStringLiteral(" Передано"));

    // The display runs while the handler blocks the thread: each step is painted at once.
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    for (int position = 0; position < 100; ++position) {
        ProgressBar1->setValue(position);
        ProgressBar1->repaint();
        zumir::Sleep(4);
    }
    ProgressBar1->setVisible(false);

    zumir::LogEvent(QStringLiteral(" Записано"));
    ResetTable();
    zumir::ClosePort();
}

void TForm1::Button2Click() {
    zumir::UniqueFd file;
    if (!zumir::LoadSettingsFileInto(OpenDialog1, state_.ConfigImage, &file))
        return;
    state_.ConfigImage[zumir::kThisConsoleSecondOffset] = 1;
    if (zumir::SendImage(state_.ConfigImage, 1))
        zumir::LogEvent(QStringLiteral(" Записано"));
}
