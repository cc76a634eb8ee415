#pragma once
// The progress of the exchanges on one line of standard error, redrawn in place; only when
// standard error is a terminal, so that a script's log gets none of it.
#include <QString>
#include <vector>

namespace zumir::cli {

class PortExchange;

class ProgressLine {
public:
    // Shows progress when fd is a terminal.
    explicit ProgressLine(int fd);

    bool Enabled() const { return enabled_; }
    void Draw(const std::vector<PortExchange*>& exchanges);
    // Takes the line away, so that a message can follow on a clean line.
    void Clear();

    // One console's part of the line: what the window's exchange window shows for it (the
    // attempt, the bytes so far of 7000, the time left of the wait).
    static QString ExchangeText(const PortExchange& exchange);

private:
    int fd_;
    bool enabled_;
    bool shown_ = false;
};

} // namespace zumir::cli
