#include "viewer/headless/terminal_status.h"

// The console keeps no status line here: a capture prints its start and end lines only, as it
// does into a file.
bool startTerminalStatus() { return false; }

void showTerminalStatus(const std::string&) {}

void endTerminalStatus() {}
