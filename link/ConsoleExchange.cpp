#include "link/ConsoleExchange.h"

#include "platform/Sleep.h"

namespace zumir {

ReadOutcome ReceiveImage(ConsolePort& port, ImageBytes& image) {
    port.SendByte(kReadCommand);
    bool received = false;
    for (int attempt = 0; attempt < kReadAttempts && !received; ++attempt) {
        // Each attempt starts again at the first byte: pieces are never joined.
        const std::size_t count = port.ReadBytes(image.data(), image.size());
        Sleep(1);
        received = count == image.size();
    }
    if (!received)
        return ReadOutcome::PacketError;
    if (image[kControlByteOffset] != kControlByteValue)
        return ReadOutcome::ControlByteError;
    return ReadOutcome::Received;
}

bool SendImage(ConsolePort& port, const ImageBytes& image, unsigned pauseMs) {
    bool sent = port.SendByte(kWriteCommand);
    if (sent) {
        if (pauseMs > 0)
            Sleep(pauseMs);
        sent = port.WriteBytes(image.data(), image.size());
    }
    if (!sent) {
        // A console that took the command but not the whole block must not keep the line: close.
        port.ClosePort();
    }
    return sent;
}

} // namespace zumir
