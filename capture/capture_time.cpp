/*
 * Answers with the steady clock until a player sets bounds, then with the steady clock held
 * between those bounds.
 */
#include "capture/capture_time.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Read once a frame at full line speed: a live line never takes the lock.
std::atomic<bool> steady{true};
std::mutex lock;
CaptureClock::time_point earliest;
CaptureClock::time_point latest;

}  // namespace

CaptureClock::time_point captureNow() {
  const auto now = CaptureClock::now();
  if (steady.load(std::memory_order_acquire)) return now;
  std::lock_guard guard(lock);
  return std::clamp(now, earliest, latest);
}

void holdCaptureTimeAt(CaptureClock::time_point at) { runCaptureTimeBetween(at, at); }

void runCaptureTimeBetween(CaptureClock::time_point from, CaptureClock::time_point until) {
  std::lock_guard guard(lock);
  earliest = from;
  // std::clamp needs its bounds in order, so an `until` before `from` makes the time stand at
  // `from`.
  latest = std::max(from, until);
  steady.store(false, std::memory_order_release);
}

void followTheSteadyClock() { steady.store(true, std::memory_order_release); }
