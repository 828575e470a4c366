#include "tools/line_pacing.h"

std::chrono::nanoseconds lineTime(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
  // Whole seconds first, so that the product below stays far from overflowing on long runs.
  const std::uint64_t seconds = bytes / bytesPerSecond;
  const std::uint64_t rest = bytes % bytesPerSecond;
  const std::uint64_t restNanos = (rest * kNanosPerSecond + bytesPerSecond - 1) / bytesPerSecond;
  return std::chrono::nanoseconds(seconds * kNanosPerSecond + restNanos);
}

void LinePacer::restart(Clock::time_point now) {
  start_ = now;
  bytesSinceRestart_ = 0;
}

LinePacer::Clock::time_point LinePacer::nextSendTime(Clock::time_point now) {
  const Clock::time_point due = start_ + lineTime(bytesSinceRestart_, bytesPerSecond_);
  if (now - due > kMaxLag) {
    restart(now);
    return now;
  }
  return due;
}
