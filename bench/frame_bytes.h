// Full-screen frames of the device's screen stream, as the benchmarks feed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream/code_picture.h"
#include "stream/palette.h"
#include "tools/wire_frame.h"

inline constexpr std::size_t fullFrameCodes = std::size_t{canvasWidth} * canvasHeight;
inline constexpr std::size_t fullFrameBytes = 4 + fullFrameCodes + 1;

// Header, 76,800 codes that vary from pixel to pixel (never the end byte), end byte. `seed`
// shifts the codes so that successive frames differ.
inline std::vector<std::uint8_t> fullFrame(unsigned seed = 0) {
  std::vector<std::uint8_t> codes(fullFrameCodes);
  for (std::size_t i = 0; i < fullFrameCodes; ++i) codes[i] = static_cast<std::uint8_t>((i * 7 + seed) % 255);
  return wireFrame(canvasWidth, canvasHeight, codes);
}

// The codes whose colours differ from every other code's, so that a pixel's colour names its code.
inline std::vector<std::uint8_t> distinctColourCodes() {
  std::vector<std::uint8_t> codes;
  for (unsigned code = 0; code < 0xFF; ++code) {
    bool unique = FramePalette[code] != 0;
    for (unsigned other = 0; other < 256 && unique; ++other)
      if (other != code && FramePalette[other] == FramePalette[code]) unique = false;
    if (unique) codes.push_back(static_cast<std::uint8_t>(code));
  }
  return codes;
}

// A frame (the whole screen unless smaller sizes are given) whose first two pixels spell `serial`
// in colours, so that a picture on the screen tells which frame it came from; its other codes
// change from frame to frame.
inline std::vector<std::uint8_t> markedFrame(unsigned serial, unsigned width = canvasWidth,
                                             unsigned height = canvasHeight) {
  static const std::vector<std::uint8_t> codes = distinctColourCodes();
  std::vector<std::uint8_t> pattern(std::size_t{width} * height);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>((i * 7 + serial) % 255);
  std::vector<std::uint8_t> bytes = wireFrame(width, height, pattern);
  bytes[4] = codes[serial % codes.size()];
  bytes[5] = codes[(serial / codes.size()) % codes.size()];
  return bytes;
}

// The serial markedFrame spelled into two pixels, or -1 when they are not such colours.
inline long serialOfMarkedPixels(std::uint32_t first, std::uint32_t second) {
  static const std::vector<std::uint8_t> codes = distinctColourCodes();
  long low = -1, high = -1;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (FramePalette[codes[i]] == (first & 0xFFFFFF)) low = static_cast<long>(i);
    if (FramePalette[codes[i]] == (second & 0xFFFFFF)) high = static_cast<long>(i);
  }
  return low < 0 || high < 0 ? -1 : high * static_cast<long>(codes.size()) + low;
}
