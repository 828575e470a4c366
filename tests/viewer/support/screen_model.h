// What the device's frames leave in the frame store and in the window, as the decoding and
// drawing rules say: the header's four bytes land in the first cells, the size is clamped to
// 320 x 240, codes are stored up to width x height (the rest of a short frame keeps what the
// store held), and the clamped rectangle is drawn at the top-left over what earlier frames left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stream/palette.h"

struct ScreenModel {
  std::vector<std::uint8_t> store = std::vector<std::uint8_t>(320 * 240, 0);
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 240, 0);

  void feed(unsigned sentWidth, unsigned sentHeight, const std::vector<std::uint8_t>& codes) {
    const std::uint8_t header[] = {static_cast<std::uint8_t>(sentWidth >> 8), static_cast<std::uint8_t>(sentWidth),
                                   static_cast<std::uint8_t>(sentHeight >> 8), static_cast<std::uint8_t>(sentHeight)};
    std::copy(std::begin(header), std::end(header), store.begin());
    const unsigned width = std::min(sentWidth, 320u), height = std::min(sentHeight, 240u);
    std::copy_n(codes.begin(), std::min<std::size_t>(codes.size(), std::size_t{width} * height), store.begin());
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x) pixels[y * 320 + x] = FramePalette[store[y * width + x]];
  }
};

// Codes with no pattern to compress: a GIF of them is about as large as the frame.
inline std::vector<std::uint8_t> noiseCodes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> codes(count);
  for (auto& code : codes) {
    seed = seed * 1664525u + 1013904223u;
    code = static_cast<std::uint8_t>((seed >> 24) % 0xFF);
  }
  return codes;
}

// Codes that tell frames apart: every code but the end byte, in a pattern set by `seed`.
inline std::vector<std::uint8_t> patternCodes(std::size_t count, unsigned seed) {
  std::vector<std::uint8_t> codes(count);
  for (std::size_t i = 0; i < count; ++i)
    codes[i] = static_cast<std::uint8_t>((i * (seed * 2 + 1) + seed * 37 + i / 320) % 0xFF);
  return codes;
}
