// Keeps the simulator to the speed of the device's serial line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// 115,200 baud, 8N1: a start bit, 8 data bits and a stop bit per byte.
inline constexpr std::uint64_t lineBytesPerSecond = 115200 / 10;

// How long `bytes` take on a line carrying `bytesPerSecond`, rounded up to the nanosecond.
std::chrono::nanoseconds lineTime(std::uint64_t bytes, std::uint64_t bytesPerSecond = lineBytesPerSecond);

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Small enough that the stream trickles out as on a real line (about 5.6 ms a piece).
  static constexpr std::size_t chunkBytes = 64;
  // Further behind than this (the reader stalled the writes), the pacer starts afresh rather
  // than bursting to catch up.
  static constexpr std::chrono::milliseconds maxLag{100};

  explicit LinePacer(std::uint64_t bytesPerSecond = lineBytesPerSecond) : rate(bytesPerSecond) {}

  void restart(Clock::time_point now);
  // When the next byte may go: once every byte sent since the restart has had its line time.
  Clock::time_point nextSendTime(Clock::time_point now);
  void sent(std::size_t bytes) { sentSinceRestart += bytes; }

 private:
  std::uint64_t rate;
  Clock::time_point restartedAt{};
  std::uint64_t sentSinceRestart = 0;
};
