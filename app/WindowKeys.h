#pragma once
// The window's own commands and keys, listed once: F1's help window shows this list, and the
// README's section and the manual page zumir-setup(1) say the same (a test holds them to it).
// A command added to the window adds its line here.
#include <QString>
#include <vector>

namespace zumir {

struct WindowKey {
    // The keys or the mouse action, as the operator presses them ("Ctrl+O", "F1").
    QString keys;
    // What they do.
    QString command;
};

const std::vector<WindowKey>& WindowKeys();

// The list as the help window shows it: a two-column HTML table.
QString WindowKeysHtml();

} // namespace zumir
