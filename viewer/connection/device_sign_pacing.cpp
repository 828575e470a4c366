#include "viewer/connection/device_sign_pacing.h"

#include "viewer/process/main_thread_wakeup.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> signGiven{false};
// Kept across watches: a device that fails at once starts the next watch straight away.
std::atomic<Clock::rep> lastSign{(Clock::now() - leastTimeBetweenSigns).time_since_epoch().count()};

}  // namespace

std::chrono::milliseconds timeBeforeNextSign() {
  const Clock::time_point allowed = Clock::time_point(Clock::duration(lastSign.load())) + leastTimeBetweenSigns;
  const Clock::time_point now = Clock::now();
  if (now >= allowed) return std::chrono::milliseconds(0);
  // Rounded up: a wait of 0 ms would come straight back here.
  return std::chrono::ceil<std::chrono::milliseconds>(allowed - now);
}

void giveDeviceSign() {
  lastSign.store(Clock::now().time_since_epoch().count());
  signGiven.store(true);
  requestMainThreadWakeUp();
}

bool takeGivenDeviceSign() { return signGiven.exchange(false); }

void forgetDeviceSign() { signGiven.store(false); }
