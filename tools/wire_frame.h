// One frame as the device puts it on the line. Everything here that plays the device builds its
// frames with wireFrame: the simulator, the soak run's device, the benchmarks and the tests.
#pragma once

#include <cstdint>
#include <vector>

// The screen the frames are for: canvasWidth x canvasHeight.
#include "stream/code_picture.h"

inline constexpr std::uint8_t endOfFrame = 0xFF;

// Big-endian width and height as stated (before any clamping by the viewer), the codes as they
// are, then the end byte. A code 0xFF among them ends the frame early, which a test may want.
inline std::vector<std::uint8_t> wireFrame(unsigned width, unsigned height, const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + codes.size() + 1);
  for (const unsigned size : {width, height}) {
    bytes.push_back(static_cast<std::uint8_t>(size >> 8));
    bytes.push_back(static_cast<std::uint8_t>(size));
  }
  bytes.insert(bytes.end(), codes.begin(), codes.end());
  bytes.push_back(endOfFrame);
  return bytes;
}

// The header states width x height, but `codes` may hold fewer or more codes than that: a
// device can send short or oversized frames, and the simulator must be able to as well.
struct WireFrame {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> codes;
};

// The wire form of a frame the simulator sends. A code 0xFF would end the frame early and knock
// the viewer out of step, so it goes out as 0x00 (black) instead.
std::vector<std::uint8_t> encodeFrame(const WireFrame& frame);
