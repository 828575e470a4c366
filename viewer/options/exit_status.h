// The program's exit statuses, the one list that main, the headless capture, --help and the man
// page's EXIT STATUS section all take them from (a test holds the man page to this table).
//
// When two apply, what ended the run decides: a bad command line or a refused file ends it before
// anything is opened (2); a port that cannot be opened ends it before any frame (1). Once frames
// flow, the first of these ends it: the frames asked for (0), a stop signal (128 + its number
// before the frames asked for, otherwise 0), or the device going away (3 before the frames asked
// for). With --expect the run ends at its last reference met (0) or the first not met in time (4),
// unless one of the others ends it first. A capture file that cannot be written is said at once but does not end the
// run (the other captures go on); it turns a 0 into a 1, and never hides a 3 or a 128 + signal, which say why the files
// are short.
#pragma once

#include <span>
#include <string_view>
inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitBadCommandLine = 2;
inline constexpr int exitDeviceGone = 3;
inline constexpr int exitNotSeen = 4;
inline constexpr int exitSignalBase = 128;

#include <string>

// How a system asks a program to stop, in the table's words.
struct StopRequestWords {
  std::string_view requests;  // "a stop signal (SIGINT or SIGTERM)"
  std::string_view statuses;  // what each gives before the frames asked for
};
inline constexpr StopRequestWords posixStopRequests{"a stop signal (SIGINT or SIGTERM)",
                                                    "128 + the signal's number, 130 for SIGINT, 143 for SIGTERM"};
// This system's, as its stop handling takes them (viewer/<system>/stop_signals.cpp).
extern const StopRequestWords systemStopRequests;

struct ExitStatusEntry {
  std::string_view status;   // "0", or "128+N" for the signal N
  std::string_view meaning;  // one sentence; "<requests>" and "<statuses>" stand for a system's words
};

std::span<const ExitStatusEntry> exitStatusTable();

// An entry's sentence in a system's words: the man page's are posixStopRequests.
std::string exitStatusMeaning(const ExitStatusEntry& entry, const StopRequestWords& words);

// The table as --help ends with it, in a system's words.
std::string exitStatusHelp(const StopRequestWords& words = systemStopRequests);
