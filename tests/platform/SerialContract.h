#pragma once
// The serial devices that the contract suite (test_serial_contract.cpp) runs the same cases
// against: each kind of device with a simulated console behind it, made afresh for each case.
#include "platform/SerialDevice.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace zumir::test {

class SerialUnderTest {
public:
    virtual ~SerialUnderTest() = default;
    // A fresh open of a port whose console answers the read command 0x33 with Answer() and keeps
    // the block of a write command (0x05 and 7000 bytes).
    virtual std::unique_ptr<SerialDevice> OpenAnswering() = 0;
    // A fresh open of a port whose console never sends a byte. realTime: a millisecond of the
    // time-out record lasts a millisecond; otherwise next to no real time (a shortened unit or
    // the fake clock), so that long time-outs can be waited out.
    virtual std::unique_ptr<SerialDevice> OpenSilent(bool realTime) = 0;
    // The image the answering console sends.
    virtual QByteArray Answer() const = 0;
    // The block of the last write command the answering console took, waited for a few seconds;
    // empty when none came whole.
    virtual QByteArray ReceivedBlock() = 0;
    // The silent port's clock in milliseconds of its time-out record (of the shortened unit, or
    // of the fake clock).
    virtual std::int64_t SilentClockMs() = 0;
};

// The machine's own serial devices against the console simulator: Linux terminals (the
// simulator's pseudo-terminals), or Windows COM ports under Wine (COM11 answers, COM12 is
// silent, as tests/windows/with-console-sims links them). Null, with the reason in why, when
// they cannot be had.
std::unique_ptr<SerialUnderTest> MachineSerialUnderTest(QString& why);

} // namespace zumir::test
