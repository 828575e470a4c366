// The benchmarks' device: the shared pseudo-terminal, whose line fills until the program under
// measurement opens its slave by path, and a flood of whole frames into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/support/pseudo_terminal.h"

// Writes full frames to the pseudo-terminal as fast as it takes them, from its own thread, until
// destroyed.
class FrameFlood {
 public:
  explicit FrameFlood(PseudoTerminal& device);
  ~FrameFlood();

 private:
  std::atomic<bool> stop{false};
  std::thread writer;
};
