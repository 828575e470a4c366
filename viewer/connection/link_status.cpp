/*
 * Keeps one link status behind a mutex. Each note call sets one field under its own lock, so a
 * reader between two calls may see a new port beside the old state.
 */
#include "viewer/connection/link_status.h"

#include <mutex>

namespace {

std::mutex lock;
LinkStatus status;

}  // namespace

void noteLinkPort(const std::string& port) {
  std::lock_guard guard(lock);
  status.port = port;
}

void noteLinkState(LinkState state) {
  std::lock_guard guard(lock);
  status.state = state;
}

LinkStatus currentLinkStatus() {
  std::lock_guard guard(lock);
  return status;
}

const char* linkStateName(LinkState state) {
  switch (state) {
    case LinkState::Connected:
      return "connected";
    case LinkState::Waiting:
      return "waiting";
    case LinkState::Disconnected:
      break;
  }
  return "disconnected";
}
