// What both device watches share: the sign flag the main thread takes, and the pacing that keeps a
// watch's first sign at least 250 ms after the last sign of any watch.
#pragma once

#include <atomic>
#include <chrono>

inline constexpr std::chrono::milliseconds leastTimeBetweenSigns{250};

// How long the watcher must hold back its first sign; zero when it may give it now.
std::chrono::milliseconds timeBeforeNextSign();

// Watcher thread: sets the flag, notes the time and wakes the main thread.
void giveDeviceSign();

// Main thread.
bool takeGivenDeviceSign();
void forgetDeviceSign();
