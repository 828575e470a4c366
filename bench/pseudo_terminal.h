// A pseudo-terminal playing the device: the benchmark holds the master side, the program under
// measurement opens the slave side by its path, as it would a serial port.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PseudoTerminal {
 public:
  // Ends the process with a message when no pseudo-terminal can be had.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return path; }
  int masterFd() const { return master; }

  // Writes all of `bytes`, waiting while the line is full; false when the other side is gone or
  // `stop` was set.
  bool writeAll(const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& stop);

 private:
  int master = -1;
  std::string path;
};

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
