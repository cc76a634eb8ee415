#pragma once
// Whether a standard stream reaches a person: a terminal, not a file or a pipe.

namespace zumir {

enum class StandardStream { Output, Error };

// The stream's descriptor, for WriteAll.
int DescriptorOf(StandardStream stream);

// True when the stream is a terminal.
bool IsTerminal(StandardStream stream);

} // namespace zumir
