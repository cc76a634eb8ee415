#include "link/ConsoleExchange.h"

#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "platform/Sleep.h"

namespace zumir {

bool ReceiveImage(ImageBytes& image) {
    SendByte(kReadCommand);
    bool received = false;
    for (int attempt = 0; attempt < kReadAttempts && !received; ++attempt) {
        // Each attempt starts again at the first byte: pieces are never joined.
        const std::size_t count = PortHandle ? PortHandle->Read(image.data(), image.size()) : 0;
        Sleep(1);
        received = count == image.size();
    }
    if (!received) {
        LogLine(QStringLiteral("Ошибка пакета"));
        return false;
    }
    if (image[kControlByteOffset] != kControlByteValue) {
        LogLine(QStringLiteral("Ошибка контрольного байта"));
        return false;
    }
    return true;
}

bool SendImage(const ImageBytes& image, unsigned pauseMs) {
    bool sent = SendByte(kWriteCommand);
    if (sent) {
        if (pauseMs > 0)
            Sleep(pauseMs);
        sent = PortHandle->Write(image.data(), image.size());
    }
    if (!sent) {
        // A console that took the command but not the whole block must not keep the line: close.
        LogEvent(QStringLiteral(" Ошибка записи"));
        ClosePort();
    }
    return sent;
}

} // namespace zumir
