// The wire form of a frame for the tests that play the device: big-endian width and height as
// sent (before any clamping), the codes, and the end byte.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> wireFrame(unsigned width, unsigned height, const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + codes.size() + 1);
  for (const unsigned size : {width, height}) {
    bytes.push_back(static_cast<std::uint8_t>(size >> 8));
    bytes.push_back(static_cast<std::uint8_t>(size));
  }
  bytes.insert(bytes.end(), codes.begin(), codes.end());
  bytes.push_back(0xFF);
  return bytes;
}
