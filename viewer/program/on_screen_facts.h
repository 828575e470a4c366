// What the window's text shows, gathered from the parts of the program that know it, once after
// each wake of the main thread (viewer/osd/overlay.h says how a new line of status is added).
#pragma once

#include <vector>

#include "link/port_types.h"
#include "viewer/osd/overlay.h"

// The ports the keys find, for the start hint and the help panel: at start, and each time they
// change (port_list_watch.h).
void setStartPorts(const std::vector<PortChoice>& choices);

OnScreenFacts gatherOnScreenFacts();
