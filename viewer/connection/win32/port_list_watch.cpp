// Windows: a port plugged in or pulled out says nothing to a program that has no window messages
// of its own to spare, so the list is looked at once a second, until an event ends the watcher.
#include "viewer/connection/port_list_watch.h"
#include "viewer/connection/port_list_hand_off.h"
#include "viewer/connection/win32/watch_thread.h"

namespace {

constexpr DWORD lookIntervalMs = 1000;

WatchThread watcher;

void lookUntilStopped() {
  while (!watcher.stoppedWithin(lookIntervalMs)) offerPortList(listPortChoices());
}

}  // namespace

bool startPortListWatch(const std::vector<PortChoice>& now) {
  stopPortListWatch();
  resetPortList(now);
  if (!watcher.open()) return false;
  watcher.start(lookUntilStopped);
  return true;
}

void stopPortListWatch() { watcher.stop(); }
