// --serve for the whole run, in the window and without one: the web server and the sink that
// feeds it. startServing binds before any window or port is opened and prints the one start line;
// when the address cannot be bound it says why in one line on standard error and returns false.
// Main thread.
#pragma once

#include "viewer/options/command_line.h"

bool startServing(const ViewerOptions& options);

// Detaches the sink, ends every watcher's stream and joins the server's threads.
void stopServing();
