/*
 * Compares the identity of the device that left with the one under its name now and chooses to
 * open, wait or report another device. It keeps no state, so it can be asked again at each sign.
 */
#include "viewer/connection/reconnect_rule.h"

namespace {

using Kind = DeviceIdentity::Kind;

ReconnectChoice open(const DeviceIdentity& now) { return {ReconnectChoice::Kind::Open, now.device, ""}; }

ReconnectChoice other(const DeviceIdentity& now, const std::string& why = "") {
  return {ReconnectChoice::Kind::OtherDevice, "", describeIdentity(now) + why};
}

// A link recreated at the same path still counts, through its stamp.
bool linkMadeAnew(const DeviceIdentity& left, const DeviceIdentity& now) {
  return now.lastLink != left.lastLink || !(now.lastLinkStamp == left.lastLinkStamp);
}

}  // namespace

std::vector<std::string> namesWorthWatching(const DeviceIdentity& identity) {
  std::vector<std::string> names = identity.names;
  // Relies on the node being last: a link followed by /dev/pts/3 leaves just the link.
  if (identity.kind == Kind::PseudoTerminal && !names.empty()) names.pop_back();
  return names;
}

bool reopenedOnlyByKey(const DeviceIdentity& left) {
  return left.kind == Kind::PseudoTerminal && left.lastLink.empty();
}

ReconnectChoice chooseReconnect(const DeviceIdentity& left, const DeviceIdentity& now) {
  // An empty choice means Wait, the default kind.
  if (now.kind == Kind::Absent || reopenedOnlyByKey(left)) return {};
  // Before the switch, since a departed Port would otherwise open whatever is there.
  if (now.kind == Kind::Multiplexer) return other(now);
  switch (left.kind) {
    case Kind::Identified:
      if (now.kind == Kind::Identified && now.identity == left.identity) return open(now);
      return other(now);
    case Kind::PseudoTerminal:
      if (linkMadeAnew(left, now)) return open(now);
      // The number came back under a link nobody touched: another program's terminal.
      return other(now, ", under the link that named the device that left");
    case Kind::Port:
    case Kind::Absent:
    case Kind::Multiplexer:
      break;
  }
  return open(now);
}
