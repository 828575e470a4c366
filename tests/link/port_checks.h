// What the link's tests ask of a port through links of their own: an open at the viewer's line
// settings, and whether another link could have the port now.
#pragma once

#include <string>

#include "link/serial_link.h"
#include "tests/support/device_side.h"

inline LinkOpenResult openAtViewerSettings(SerialLink& link, const std::string& name) {
  return link.open(name.c_str(), 115200, 0, 8);
}

// Empty when a link of the test's own opens the port at once; otherwise why it could not. A port
// that a closed or failed link really let go can be opened again.
inline std::string whyThePortIsNotFree(const DeviceSide& device) {
  SerialLink other;
  if (openAtViewerSettings(other, device.portName()) == LinkOpenResult::Ok) return "";
  return other.lastFailure().reason.empty() ? "the open failed" : other.lastFailure().reason;
}
