// --no-window: capture from a port with no window and no SDL video at all, for test rigs and CI.
// Connects at once, writes what the options ask for (never dropping a frame: a writer that falls
// behind holds the link), tells its progress (a status line on a terminal, otherwise only a start
// and an end line), and ends with one of the statuses of viewer/options/exit_status.h.
#pragma once

#include "viewer/options/command_line.h"

int runHeadlessCapture(const ViewerOptions& options);
