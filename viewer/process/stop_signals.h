// SIGINT and SIGTERM end the program the way the window's close request does: the handler only
// notes the signal and wakes the main thread, which then disconnects, so every recording is
// finished and every thread joined.
#pragma once

// As early as the program can be seen running: a signal that comes before openMainThreadWakeUp
// wakes the main thread's first wait.
void catchStopSignals();
// The signal that asked the program to stop, or 0.
int stopSignalReceived();
