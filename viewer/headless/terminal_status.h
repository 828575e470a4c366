// The one status line a capture with no window keeps at the bottom of a terminal: rewritten in
// place, and cleared before any other line the program prints. The program's lines go through
// standard output and error as ever; where those are the terminal, they are taken over for the
// run so that each write first clears the status line, and no printer needs to know of it.
// One implementation per system (linux/terminal_status.cpp, win32/terminal_status.cpp).
#pragma once

#include <string>

// False, and nothing else here does anything, when standard error is not a terminal (or the
// system offers no way to keep such a line).
bool startTerminalStatus();
// Main thread: rewrites the line, cut to the terminal's width.
void showTerminalStatus(const std::string& text);
// Clears the line and gives standard output and error back as they were.
void endTerminalStatus();
