// The main thread sleeps until the display has input for SDL, a worker has handed something over,
// or a safety time-out passes. A worker's request costs at most one signal until the main thread
// has woken, and never blocks. One implementation per system: Linux watches an eventfd and the
// X11 connection (linux/main_thread_wakeup.cpp), Windows an event and the thread's window
// messages (win32/main_thread_wakeup.cpp).
#pragma once

// What the main thread watches besides the wake-up: a display connection's descriptor (X11), or
// one of these. Windows ignores it: there the window's input arrives as messages to this thread.
// A video driver with no descriptor: the main thread wakes every few milliseconds to poll SDL.
inline constexpr int displayWithoutDescriptor = -1;
// No window at all: only requests and the safety time-out wake it.
inline constexpr int windowless = -2;

// False (errno set) when the wake-up event cannot be created.
bool openMainThreadWakeUp(int displayFd);

// Any thread, any time after openMainThreadWakeUp.
void requestMainThreadWakeUp();

// Main thread. Returns when there may be work; requests made from then on wake it again.
void waitForMainThreadWork();
