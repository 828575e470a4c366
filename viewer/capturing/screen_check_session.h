// The run's screen check (--expect, --within, --ignore, --junit): reads the references before any
// port is opened, attaches the check (capture/screen_check.h) as a lasting sink, and, on the main
// thread, says each reference met or not, writes REF.actual.png and REF.diff.png for the one not
// met (beside it, or in --capture-dir), and the JUnit report once the run ends.
//
//   if (problem = screenCheckStartProblem(options); !problem.empty()) ... exit 2
//   startScreenCheck();
//   each wake: if (auto status = attendToScreenCheck(framesEnded)) ... the run ends with it
//   finishScreenCheck();
#pragma once

#include <optional>
#include <string>

#include "viewer/options/command_line.h"

// Why the check cannot start, in one line without the program's name: a reference that cannot
// be read, is too large or holds a colour not in the palette (its first pixel named), or a place
// for its files that takes none. Empty when there is no check or all is well.
std::string screenCheckStartProblem(const ViewerOptions& options);

// Once the capture's clock is set (capture/capture_time.h): references run out by it, with or
// without a frame.
void startScreenCheck();
bool screenCheckRunning();

// Main thread, after each wake: says what has been decided since, and gives the run's exit status
// once the check is decided (0, or 4). `framesEnded`: no frame will come any more.
std::optional<int> attendToScreenCheck(bool framesEnded);

// "Waiting for REF.png: 1,234 pixels differ" while a reference is waited for; empty otherwise.
std::string screenCheckWaitingLine();

// Detaches the check and writes the JUnit report (a reference still waited for fails as not seen
// before the run ended).
void finishScreenCheck();
// Whether a file of the check (a picture, the report) could not be written whole.
bool screenCheckFilesFailed();
