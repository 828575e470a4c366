// Waiting for a device that has gone to come back under the same name (a USB adapter enumerated
// again, a symbolic link made anew). A thread of its own watches and, at every sign that the
// device may be back, sets a flag and wakes the main thread, which then decides whether what is
// there may be opened; the watcher never waits for the main thread. On Linux a sign is any change
// in a folder that holds a name on the way to the device: the name's, each link's target's as the
// links lead now and as they led when the device was opened, a pseudo-terminal's own node left
// out (namesWorthWatching; inotify, so waiting costs no CPU);
// on Windows, which tells nothing of the kind, one comes every 500 ms. A first sign comes when the
// watch starts, for a device that came back before it did, but no sooner than 250 ms after the
// sign before it: a device that opens and fails at once then costs one try every 250 ms instead
// of a spinning viewer.
// linux/device_watch.cpp, win32/device_watch.cpp. Main thread only.
#pragma once

#include <string>
#include <vector>

// Watches `name` and the names its links led through when the device was opened (`earlierNames`).
// Ends any earlier watch first. False (errno set, on Linux) when the watch cannot be set up.
bool startDeviceWatch(const std::string& name, const std::vector<std::string>& earlierNames);

// Ends the watcher thread and closes every handle it used; nothing when there is no watch.
void stopDeviceWatch();

bool deviceWatchRunning();

// Whether a sign came since the last call.
bool takeDeviceSign();
