/*
 * Recognises PNG data by its first eight bytes and decodes it through libpng's simplified API into
 * packed 8-bit RGB, checking the size between reading the header and allocating the pixels.
 */
#include "tools/png_reader.h"

#include <png.h>

#include <string>

namespace {

// png_image_free is safe to call more than once, so this covers every early return.
struct PngImageGuard {
  png_image image{};
  PngImageGuard() { image.version = PNG_IMAGE_VERSION; }
  ~PngImageGuard() { png_image_free(&image); }
};

}  // namespace

bool hasPngSignature(std::span<const std::uint8_t> firstBytes) {
  // The size test comes first because png_sig_cmp is told to compare eight bytes, whatever the
  // span holds.
  return firstBytes.size() >= 8 && png_sig_cmp(firstBytes.data(), 0, 8) == 0;
}

ImageResult readPng(std::FILE* file) {
  PngImageGuard png;
  if (!png_image_begin_read_from_stdio(&png.image, file))
    return ImageResult::failure(std::string("PNG: ") + png.image.message);
  if (png.image.width == 0 || png.image.height == 0 || png.image.width > maxImageSide ||
      png.image.height > maxImageSide)
    return ImageResult::failure("PNG: " + std::to_string(png.image.width) + "x" + std::to_string(png.image.height) +
                                " is larger than " + std::to_string(maxImageSide) + " on a side");

  // Set after the header read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which works from it: a 320x240 picture needs 230,400 bytes.
  png.image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(png.image.width);
  result.height = static_cast<int>(png.image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(png.image));
  const png_color black{0, 0, 0};
  // A row stride of 0 means rows without padding, as RgbImage::pixel expects.
  if (!png_image_finish_read(&png.image, &black, result.rgb.data(), 0, nullptr))
    return ImageResult::failure(std::string("PNG: ") + png.image.message);
  return {std::move(result), {}};
}
