// Which device a viewer that waits for one that has gone may open by itself. A device that says
// who it is (a USB adapter) is opened only when the same one is back, under whatever name the
// name's links lead to now. A pseudo-terminal is known by nothing of its own: one reached through
// a link is opened once the last link on the way was made anew (whoever made it named the new
// device); one named directly never by itself, as its number goes to the next terminal anyone
// makes. A port that says nothing of itself is opened by its path, as is anything a link made
// anew leads to.
#pragma once

#include <string>
#include <vector>

#include "link/device_identity.h"

struct ReconnectChoice {
  enum class Kind {
    Open,         // `device`, the node the name leads to now
    Wait,         // nothing that may be opened is there yet
    OtherDevice,  // something else is there: `whatIsThere` says what
  };
  Kind kind = Kind::Wait;
  std::string device;
  std::string whatIsThere;
};

// A pseudo-terminal named directly: only a key opens it again.
bool reopenedOnlyByKey(const DeviceIdentity& left);

// The names on the way to the device whose changes may make it openable: all of them but a
// pseudo-terminal's own node, whose number coming back is never the device (the whole machine's
// terminals come and go there).
std::vector<std::string> namesWorthWatching(const DeviceIdentity& identity);

// What to do about the name of the device that `left`, now that `now` is found under it.
ReconnectChoice chooseReconnect(const DeviceIdentity& left, const DeviceIdentity& now);
