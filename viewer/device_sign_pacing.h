// What both device watches share: the sign flag the main thread takes, and the pacing that keeps
// signs at least 250 ms apart across watches.
#pragma once

#include <atomic>
#include <chrono>

inline constexpr std::chrono::milliseconds leastTimeBetweenSigns{250};

// How long the watcher must hold back its next sign; zero when it may give one now.
std::chrono::milliseconds timeBeforeNextSign();

// Watcher thread: sets the flag, notes the time and wakes the main thread.
void giveDeviceSign();

// Main thread.
bool takeGivenDeviceSign();
void forgetDeviceSign();
