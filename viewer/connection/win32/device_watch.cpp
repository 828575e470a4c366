// Windows: a port that comes back says nothing, so the watcher gives a sign every 500 ms, ended
// by an event.
#include <windows.h>

#include <cerrno>
#include <thread>

#include "viewer/connection/device_sign_pacing.h"
#include "viewer/connection/device_watch.h"

namespace {

constexpr DWORD tryIntervalMs = 500;

HANDLE stopEvent = nullptr;
std::thread watcher;

// True when the wait ended because the watch was stopped (or cannot wait at all).
bool stoppedWithin(DWORD ms) { return WaitForSingleObject(stopEvent, ms) != WAIT_TIMEOUT; }

void tryUntilStopped() {
  const auto hold = timeBeforeNextSign();
  if (hold.count() > 0 && stoppedWithin(static_cast<DWORD>(hold.count()))) return;
  do {
    giveDeviceSign();
  } while (!stoppedWithin(tryIntervalMs));
}

}  // namespace

bool startDeviceWatch(const std::string&, const std::vector<std::string>&) {
  stopDeviceWatch();
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stopEvent == nullptr) {
    errno = ENOMEM;
    return false;
  }
  watcher = std::thread(tryUntilStopped);
  return true;
}

void stopDeviceWatch() {
  if (watcher.joinable()) {
    SetEvent(stopEvent);
    watcher.join();
  }
  if (stopEvent != nullptr) {
    CloseHandle(stopEvent);
    stopEvent = nullptr;
  }
  forgetDeviceSign();
}

bool deviceWatchRunning() { return watcher.joinable(); }

bool takeDeviceSign() { return takeGivenDeviceSign(); }
