/*
 * Puts a DeviceIdentity into words for the user, drawing only on its kind, device and description.
 */
#include "link/device_identity.h"

std::string describeIdentity(const DeviceIdentity& identity) {
  switch (identity.kind) {
    case DeviceIdentity::Kind::Absent:
      return "nothing";
    case DeviceIdentity::Kind::Port:
      return "a port (" + identity.device + ")";
    case DeviceIdentity::Kind::Identified:
      return identity.description + " at " + identity.device;
    case DeviceIdentity::Kind::PseudoTerminal:
      return "a pseudo-terminal (" + identity.device + ")";
    case DeviceIdentity::Kind::Multiplexer:
      return identity.device + ", which opens another device each time";
  }
  // Only a kind without a case above gets here.
  return "";
}
