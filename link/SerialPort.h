#pragma once
// The console's serial port: the 30 device paths, the one port handle, opening and closing, the
// command byte, the start-up probe and the line set-up of "Подключить".
#include "platform/SerialDevice.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace zumir {

constexpr int kPortCount = 30;
constexpr std::uint32_t kLineBaudRate = 115200;
constexpr std::uint32_t kReadMsPerByte = 10;

// "\\.\COM1" at index 0 .. "\\.\COM30" at index 29.
extern const std::array<QString, kPortCount> PortPaths;

// The open port, or none.
extern std::unique_ptr<SerialDevice> PortHandle;
// The line settings record the last successful open filled.
extern LineSettings PortLineSettings;

// Opens the port at path into PortHandle; it counts as open only when its line settings can be
// read. A port still held is closed first, so no handle is ever lost.
bool OpenPort(const QString& path);
// Closes the held port, if any; PortHandle becomes none.
void ClosePort();
bool PortIsOpen();

// Writes one command byte to the held port. False when no port is open or the write failed.
bool SendByte(std::uint8_t value);

// Opens each of the 30 ports in turn and logs " COM<n>" for each that opens; sends nothing and
// changes no setting.
void ScanPorts();

// The first half of "Подключить" for the port list position itemIndex: open (logging
// " Ошибка открытия порта" and holding no port on failure), the device path as a plain line,
// 115200 8N1 and the read time-out of 10 ms a byte. True when the port is open.
bool ConnectPort(int itemIndex);

} // namespace zumir
