// The benchmarks' device: the shared pseudo-terminal, whose line fills until the program under
// measurement opens its slave by path, and a flood of whole frames into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/support/pseudo_terminal.h"

using FloodFrames = std::vector<std::vector<std::uint8_t>>;

// Writes `frames` in turn to the pseudo-terminal, over and over (one full frame when none are
// given), as fast as it takes them or at `bytesPerSecond` when that is not 0, from its own thread,
// until destroyed, counting the frames written whole.
class FrameFlood {
 public:
  explicit FrameFlood(PseudoTerminal& device, FloodFrames frames = {}, double bytesPerSecond = 0);
  ~FrameFlood();
  FrameFlood(const FrameFlood&) = delete;
  FrameFlood& operator=(const FrameFlood&) = delete;

  std::uint64_t framesWritten() const { return written.load(); }

 private:
  const FloodFrames toSend;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};
  std::thread writer;
};
