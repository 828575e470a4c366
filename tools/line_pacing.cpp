/*
 * Due times come from the total sent since the last restart, so rounding does not build up from
 * piece to piece.
 */
#include "tools/line_pacing.h"

std::chrono::nanoseconds lineTime(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
  constexpr std::uint64_t nanosPerSecond = 1'000'000'000;
  // Whole seconds first, so that the product below stays far from overflowing on long runs.
  const std::uint64_t seconds = bytes / bytesPerSecond;
  const std::uint64_t rest = bytes % bytesPerSecond;
  // Rounded up so a byte is never due early: 64 bytes at 11520 a second take 5,555,556 ns.
  const std::uint64_t restNanos = (rest * nanosPerSecond + bytesPerSecond - 1) / bytesPerSecond;
  return std::chrono::nanoseconds(seconds * nanosPerSecond + restNanos);
}

void LinePacer::restart(Clock::time_point now) {
  restartedAt = now;
  sentSinceRestart = 0;
}

LinePacer::Clock::time_point LinePacer::nextSendTime(Clock::time_point now) {
  const Clock::time_point due = restartedAt + lineTime(sentSinceRestart, rate);
  if (now - due > maxLag) {
    restart(now);
    return now;
  }
  return due;
}
