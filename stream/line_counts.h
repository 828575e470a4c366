// What the decoder has taken from the current connection, for the line statistics a user reads to
// tell a bad cable (frames not whole) from a slow device (few bytes a second). The decoding thread
// is the only writer; any thread may read while it decodes, so each count is an atomic written
// with a plain load and store (no locked increment on every byte).
#pragma once

#include <atomic>
#include <cstdint>

struct LineCounts {
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> frames{0};          // end bytes after a header
  std::atomic<std::uint64_t> framesNotWhole{0};  // of those, with fewer codes than the header said
  std::atomic<std::uint64_t> framesDrawn{0};     // of those, drawn into the picture
  // The frame on its way, for a user waiting on a slow line: its size as its header gave it (0 x 0
  // until a header is in) and its codes received so far.
  std::atomic<std::uint32_t> frameWidth{0};
  std::atomic<std::uint32_t> frameHeight{0};
  std::atomic<std::uint32_t> frameCodes{0};
};

// The counts as one plain record.
struct LineTotals {
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t framesNotWhole = 0;
};

extern LineCounts lineCounts;

// Decoding thread only.
inline void countMore(std::atomic<std::uint64_t>& count, std::uint64_t more) {
  count.store(count.load(std::memory_order_relaxed) + more, std::memory_order_relaxed);
}
inline void countOne(std::atomic<std::uint64_t>& count) { countMore(count, 1); }

// Any thread.
inline LineTotals lineTotals() {
  return {lineCounts.bytes.load(std::memory_order_relaxed), lineCounts.frames.load(std::memory_order_relaxed),
          lineCounts.framesNotWhole.load(std::memory_order_relaxed)};
}
