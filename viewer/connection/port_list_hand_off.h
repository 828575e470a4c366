// The last list of ports, handed from a system's port list watcher (port_list_watch.h) to the
// main thread.
#pragma once

#include <optional>
#include <vector>

#include "link/port_types.h"

// The list the main thread has, when a watch starts.
void resetPortList(const std::vector<PortChoice>& now);

// The watcher's thread: keeps `now` and wakes the main thread when it differs from the last list.
void offerPortList(std::vector<PortChoice> now);

// Main thread: the list as it is now, when it changed since the last call.
std::optional<std::vector<PortChoice>> takeChangedPortList();
