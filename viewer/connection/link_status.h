// The link's port and state as others than the viewer see them (the web page): kept by the port
// commands as the link opens, closes and waits for its device, readable from any thread.
#pragma once

#include <string>

enum class LinkState {
  Disconnected,
  Waiting,  // for a device that went to come back
  Connected,
};

void noteLinkPort(const std::string& port);
void noteLinkState(LinkState state);

struct LinkStatus {
  std::string port;  // empty before any port was chosen
  LinkState state = LinkState::Disconnected;
};
LinkStatus currentLinkStatus();

// "connected", "waiting" or "disconnected".
const char* linkStateName(LinkState state);
