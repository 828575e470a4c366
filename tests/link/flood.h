// A device that sends one pattern over and over, as fast as the line takes it, from a thread of
// its own until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

class Flood {
 public:
  // What the device does once the line has stayed full for a while: stop sending for good, or
  // keep trying for as long as it lives (for links that come and go under it).
  enum class WhenFull { Stop, KeepTrying };

  explicit Flood(DeviceSide& device, WhenFull whenFull = WhenFull::Stop)
      : pattern(patternBytes(1 << 16)), sender([this, &device, whenFull] {
          // Trying again soon keeps the destructor from waiting long for a flood nobody reads.
          const auto patience =
              whenFull == WhenFull::Stop ? std::chrono::milliseconds(100) : std::chrono::milliseconds(20);
          while (!done && (device.send(pattern, patience) || whenFull == WhenFull::KeepTrying)) {
          }
        }) {}
  ~Flood() {
    done = true;
    sender.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  // Whether `bytes` are the start of what the device sent. Holds for a flood that stops when the
  // line is full: a send that gave up part-way is never followed by the pattern's start.
  bool isPrefixOfStream(const std::vector<std::uint8_t>& bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != pattern[i % pattern.size()]) return false;
    }
    return true;
  }

 private:
  const std::vector<std::uint8_t> pattern;
  std::atomic<bool> done{false};
  std::thread sender;
};
