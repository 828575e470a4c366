// Windows: a port plugged in or pulled out says nothing to a program that has no window messages
// of its own to spare, so the list is looked at once a second, until an event ends the watcher.
#include <windows.h>

#include <cerrno>
#include <thread>

#include "viewer/connection/port_list_hand_off.h"
#include "viewer/connection/port_list_watch.h"

namespace {

constexpr DWORD lookIntervalMs = 1000;

HANDLE stopEvent = nullptr;
std::thread watcher;

void lookUntilStopped() {
  while (WaitForSingleObject(stopEvent, lookIntervalMs) == WAIT_TIMEOUT) offerPortList(listPortChoices());
}

}  // namespace

bool startPortListWatch(const std::vector<PortChoice>& now) {
  stopPortListWatch();
  resetPortList(now);
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stopEvent == nullptr) {
    errno = ENOMEM;
    return false;
  }
  watcher = std::thread(lookUntilStopped);
  return true;
}

void stopPortListWatch() {
  if (watcher.joinable()) {
    SetEvent(stopEvent);
    watcher.join();
  }
  if (stopEvent != nullptr) {
    CloseHandle(stopEvent);
    stopEvent = nullptr;
  }
}
