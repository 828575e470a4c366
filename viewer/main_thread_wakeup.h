// The main thread sleeps until the display has input for SDL, a worker has handed something over,
// or a safety time-out passes. A worker's request costs at most one write until the main thread
// has woken, and never blocks.
#pragma once

// displayFd: the display connection's descriptor, or -1 when the video driver has none, in which
// case the main thread wakes every few milliseconds to poll SDL. False (errno set) when the
// wake-up event cannot be created.
bool openMainThreadWakeUp(int displayFd);

// Any thread, any time after openMainThreadWakeUp.
void requestMainThreadWakeUp();

// Main thread. Returns when there may be work; requests made from then on wake it again.
void waitForMainThreadWork();
