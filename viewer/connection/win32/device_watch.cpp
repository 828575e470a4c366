// Windows: a port that comes back says nothing, so the watcher gives a sign every 500 ms, ended
// by an event.
#include "viewer/connection/device_watch.h"
#include "viewer/connection/device_sign_pacing.h"
#include "viewer/connection/win32/watch_thread.h"

namespace {

constexpr DWORD tryIntervalMs = 500;

WatchThread watcher;

void tryUntilStopped() {
  const auto hold = timeBeforeNextSign();
  if (hold.count() > 0 && watcher.stoppedWithin(static_cast<DWORD>(hold.count()))) return;
  do {
    giveDeviceSign();
  } while (!watcher.stoppedWithin(tryIntervalMs));
}

}  // namespace

bool startDeviceWatch(const std::string&, const std::vector<std::string>&) {
  stopDeviceWatch();
  if (!watcher.open()) return false;
  watcher.start(tryUntilStopped);
  return true;
}

void stopDeviceWatch() {
  watcher.stop();
  forgetDeviceSign();
}

bool deviceWatchRunning() { return watcher.running(); }

bool takeDeviceSign() { return takeGivenDeviceSign(); }
