// --no-window: capture from a port with no window and no SDL video at all, for test rigs and CI.
// Connects at once, writes what the options ask for, and ends with a status a script can act on.
#pragma once

#include "viewer/command_line.h"

inline constexpr int headlessDone = 0;            // --frames N frames captured, or stopped by a signal without --frames
inline constexpr int headlessFailed = 1;          // the port could not be opened, or a capture file not written
inline constexpr int headlessDeviceWentAway = 3;  // before --frames N frames (or at all without --frames)

int runHeadlessCapture(const ViewerOptions& options);
