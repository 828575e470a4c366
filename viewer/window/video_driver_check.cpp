/*
 * Gives a reason only when the driver in use is off-screen and missing from the user's list.
 */
#include "viewer/window/video_driver_check.h"

#include <strings.h>

#include <string_view>

namespace {

bool drawsNowhere(std::string_view driver) {
  for (std::string_view offScreen : {"offscreen", "dummy"})
    if (driver.size() == offScreen.size() && strncasecmp(driver.data(), offScreen.data(), driver.size()) == 0)
      return true;
  return false;
}

// For "x11,dummy" this tries x11, then dummy. Spaces are not trimmed, so " dummy" does not match
// dummy.
bool isAmong(std::string_view driver, std::string_view chosen) {
  while (!chosen.empty()) {
    const std::size_t comma = chosen.find(',');
    const std::string_view name = chosen.substr(0, comma);
    // Equal sizes are required first, or "x1" would match the start of "x11".
    if (name.size() == driver.size() && strncasecmp(name.data(), driver.data(), name.size()) == 0) return true;
    if (comma == std::string_view::npos) break;
    chosen.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string> invisibleWindowReason(const char* driverInUse, const char* chosenDrivers) {
  // A null driver becomes an empty name, which gives no reason.
  const std::string_view driver = driverInUse ? driverInUse : "";
  if (!drawsNowhere(driver)) return std::nullopt;
  if (chosenDrivers && isAmong(driver, chosenDrivers)) return std::nullopt;
  return "no display found (is DISPLAY set to a running X server?)";
}
