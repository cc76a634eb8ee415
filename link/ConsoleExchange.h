#pragma once
// The two exchanges with the console over the held port: reading its configuration image and
// writing one to it.
#include "link/SerialPort.h"
#include "model/ConfigImage.h"

#include <cstdint>

namespace zumir {

constexpr std::uint8_t kReadCommand = 0x33;
constexpr std::uint8_t kWriteCommand = 0x05;
constexpr int kReadAttempts = 5;

enum class ReadOutcome {
    Received,
    // No read delivered all 7000 bytes.
    PacketError,
    // The 7000 bytes arrived, but their control byte is wrong.
    ControlByteError,
};

// The read exchange up to the decoding: the read command once, then up to 5 reads of the whole
// answer into image from its first byte, each followed by 1 ms; only one read that delivers all
// 7000 bytes counts. On failure the image keeps what arrived, and the port stays as it is:
// closing it is the caller's decision.
ReadOutcome ReceiveImage(ConsolePort& port, ImageBytes& image);

// The write command, a pause of pauseMs, then the 7000 bytes of image. When no port is open, or
// a write fails or falls short, closes the port and returns false.
bool SendImage(ConsolePort& port, const ImageBytes& image, unsigned pauseMs);

} // namespace zumir
