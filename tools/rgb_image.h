// A decoded picture, before it is fitted to the screen and mapped to the palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Larger pictures are refused rather than decoded into hundreds of megabytes.
inline constexpr int maxImageSide = 8192;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom

  std::uint32_t pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[at]} << 16) | (std::uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
  }
};

// Either an image or a one-line reason why there is none.
struct ImageResult {
  std::optional<RgbImage> image;
  std::string error;

  static ImageResult failure(std::string why) { return {std::nullopt, std::move(why)}; }
};
