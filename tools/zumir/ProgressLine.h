#pragma once
// The progress of the exchanges on one line of standard error, redrawn in place; only when
// standard error is a terminal, so that a script's log gets none of it. The line never reaches
// the terminal's last column: a longer one would wrap, and "\r" would then redraw only its last
// part, leaving the rest behind on the screen.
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

    // One console's part at the three lengths the line may take: in full ("COM2: чтение, попытка
    // 1 из 5, 3500 из 7000 байт, ещё 1 мин 10 с"), brief ("COM2: чтение 1/5, 3500/7000, 1 мин
    // 10 с") and least ("COM2 50%").
    struct Parts {
        QString full;
        QString brief;
        QString least;
    };
    static Parts PartsOf(const PortExchange& exchange);

    // The line for a terminal of the given width: every console in full when that fits in one
    // column less, else every console brief, else least, else the least line cut with "…".
    // columns 0 (a terminal that does not say): 80.
    static QString Fitted(const std::vector<Parts>& parts, int columns);

private:
    int fd_;
    bool enabled_;
    bool shown_ = false;
};

} // namespace zumir::cli
