// Between a system's port list watcher and the main thread (port_list_watch.h).
#pragma once

#include <vector>

#include "viewer/connection/port_list_watch.h"

// The list the main thread has, when a watch starts.
void resetPortList(const std::vector<PortChoice>& now);

// The watcher's thread: keeps `now` and wakes the main thread when it differs from the last list.
void offerPortList(std::vector<PortChoice> now);
