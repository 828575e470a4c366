// Waiting for a device that has gone to come back under the same name (a USB adapter enumerated
// again, a symbolic link made anew). A thread of its own watches and, at every sign that the
// device may be back, sets a flag and wakes the main thread, which then tries to open it; the
// watcher never waits for the main thread. On Linux a sign is any change in the folder that holds
// the device (inotify, so waiting costs no CPU); on Windows, which tells nothing of the kind, one
// comes every 500 ms. A first sign comes when the watch starts, for a device that came back before
// it did, but no sooner than 250 ms after the sign before it: a device that opens and fails at
// once then costs one try every 250 ms instead of a spinning viewer.
// linux/device_watch.cpp, win32/device_watch.cpp. Main thread only.
#pragma once

#include <string>

// Ends any earlier watch first. False (errno set, on Linux) when the watch cannot be set up.
bool startDeviceWatch(const std::string& device);

// Ends the watcher thread and closes every handle it used; nothing when there is no watch.
void stopDeviceWatch();

bool deviceWatchRunning();

// Whether a sign came since the last call.
bool takeDeviceSign();
