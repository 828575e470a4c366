// One frame as the device puts it on the line.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr std::uint8_t kEndOfFrame = 0xFF;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;

// The header states width x height, but `codes` may hold fewer or more codes than that: a
// device can send short or oversized frames, and the simulator must be able to as well.
struct WireFrame {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> codes;
};

// Big-endian width and height, the codes, then the end byte. A code 0xFF would end the frame
// early and knock the viewer out of step, so it goes out as 0x00 (black) instead.
std::vector<std::uint8_t> encodeFrame(const WireFrame& frame);
