// The messages the window shows: every line the program says to its user (through tellUser) and
// the few that are meant for the window alone. Each is shown for messageShowTime after it came,
// at most shownMessages at once, newest last. Lines come from any thread; the main thread reads.
#pragma once

#include <chrono>
#include <string>
#include <vector>

inline constexpr std::chrono::seconds messageShowTime{3};
inline constexpr std::size_t shownMessages = 3;

// Any thread. Wakes the main thread so that the line shows at once.
void logMessage(const std::string& line);

// Main thread: the messages to show at `now`, oldest first.
std::vector<std::string> messagesToShow(std::chrono::steady_clock::time_point now);
