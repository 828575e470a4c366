/*
 * A picture is first reduced to the canvas by averaging blocks of source pixels, then each
 * remaining pixel is turned into a palette code. All scaling is done in integers.
 */
#include "tools/image_frame.h"

#include <algorithm>
#include <cstdint>

#include "tools/nearest_colour.h"

namespace {

// Rounded to the nearest pixel, but never below one.
int scaledSide(int side, long numerator, long denominator) {
  // Adding half the denominator rounds to nearest: 480 * 320 / 1000 is 153.6 and gives 154. A side
  // of 2 at the same scale gives 1, not 0.
  return std::max(1, static_cast<int>((side * numerator + denominator / 2) / denominator));
}

}  // namespace

RgbImage shrinkToFit(const RgbImage& image, int maxWidth, int maxHeight) {
  if (image.width <= maxWidth && image.height <= maxHeight) return image;

  // The tighter of the two limits sets the scale; compare maxW/w with maxH/h without floats.
  const bool widthBinds = static_cast<long>(maxWidth) * image.height <= static_cast<long>(maxHeight) * image.width;
  RgbImage out;
  // For 1000 x 480 into 320 x 240, 320 * 480 is less than 240 * 1000, so the width binds and the
  // result is 320 x 154.
  out.width = widthBinds ? maxWidth : std::min(maxWidth, scaledSide(image.width, maxHeight, image.height));
  out.height = widthBinds ? std::min(maxHeight, scaledSide(image.height, maxWidth, image.width)) : maxHeight;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);

  for (int oy = 0; oy < out.height; ++oy) {
    // Each block ends where the next begins, so no source row is skipped or counted twice. With
    // 480 rows shrunk to 154, the first blocks are rows 0-2 and 3-5.
    const int y0 = static_cast<int>(static_cast<long>(oy) * image.height / out.height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long>(oy + 1) * image.height / out.height));
    for (int ox = 0; ox < out.width; ++ox) {
      const int x0 = static_cast<int>(static_cast<long>(ox) * image.width / out.width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long>(ox + 1) * image.width / out.width));
      std::uint64_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 3; ++c) sum[c] += image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c];
      // Half the area is added before dividing, so a sum of 42 over 4 pixels gives 11 rather than
      // 10.
      const std::uint64_t area = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<std::size_t>(oy) * out.width + ox) * 3 + c] =
            static_cast<std::uint8_t>((sum[c] + area / 2) / area);
    }
  }
  return out;
}

WireFrame frameFromImage(const RgbImage& image) {
  const RgbImage fitted = shrinkToFit(image, canvasWidth, canvasHeight);
  WireFrame frame;
  frame.width = static_cast<std::uint16_t>(fitted.width);
  frame.height = static_cast<std::uint16_t>(fitted.height);
  frame.codes.reserve(static_cast<std::size_t>(fitted.width) * fitted.height);
  // Codes are stored row by row from the top, with no padding between rows.
  for (int y = 0; y < fitted.height; ++y)
    for (int x = 0; x < fitted.width; ++x) frame.codes.push_back(nearestCode(fitted.pixel(x, y)));
  return frame;
}
