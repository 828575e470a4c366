// SIGINT and SIGTERM end the program the way the window's close request does: the handler only
// notes the signal and wakes the main thread, which then disconnects, so every recording is
// finished and every thread joined.
#pragma once

// After openMainThreadWakeUp.
void catchStopSignals();
// The signal that asked the program to stop, or 0.
int stopSignalReceived();
