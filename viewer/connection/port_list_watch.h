// The ports the keys find, kept up to date while the window waits for a choice: an adapter
// plugged in or pulled out, or a MORQA_COM<n> path that appears or goes, changes the list within
// a second, with no key pressed. A thread of its own lists the ports again at each sign of a
// change and, when the list differs from the last one, keeps it and wakes the main thread. On
// Linux a sign is a change in /dev, /dev/serial or the folder of a MORQA_COM<n> path or of what it
// leads to (inotify: nothing runs while nothing changes), followed by a second look a moment
// later, for sysfs, which may still show a port whose node has just gone; on Windows, which tells
// nothing of the kind, the list is looked at once a second.
// linux/port_list_watch.cpp, win32/port_list_watch.cpp. Started and stopped on the main thread,
// which takes each new list from port_list_hand_off.h.
#pragma once

#include <vector>

#include "link/port_types.h"

// Takes `now` as the list the main thread has; ends any earlier watch first. False (errno set) when
// the watch cannot be set up: the list then stays as it is.
bool startPortListWatch(const std::vector<PortChoice>& now);

// Ends the watcher thread and closes every handle it used; nothing when there is no watch.
void stopPortListWatch();
