// SDL falls back to a driver that draws nowhere when it finds no display, and would then run with
// no window at all.
#pragma once

#include <optional>
#include <string>

// Why the window would be invisible with this video driver, or nothing when it shows a window or
// the user chose it on purpose. chosenDrivers is SDL_VIDEODRIVER's value (null when unset), a
// driver name or a comma-separated list of them.
std::optional<std::string> invisibleWindowReason(const char* driverInUse, const char* chosenDrivers);
