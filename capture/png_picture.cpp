/*
 * Encodes pictures in memory through libpng's simplified API. Both encoders describe the picture
 * in a png_image, let libpng write into a buffer of the largest possible size, and cut that buffer
 * to the size libpng reports back.
 */
#include "capture/png_picture.h"

#include <png.h>

#include <cstring>

#include "stream/palette.h"

namespace {

// Flattens each palette word to red, green, blue, dropping its top byte: 0x123456 becomes 0x12,
// 0x34, 0x56.
std::vector<std::uint8_t> paletteBytes() {
  std::vector<std::uint8_t> rgb;
  for (const std::uint32_t word : FramePalette)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                           static_cast<std::uint8_t>(word)});
  return rgb;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const std::uint8_t* codes, int width, int height, std::string& error) {
  // Built on the first call; initialising a function's static is thread-safe, so encoders on
  // several threads can share it.
  static const std::vector<std::uint8_t> palette = paletteBytes();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // With 256 entries of three bytes, libpng reads 768 bytes from the palette.
  image.colormap_entries = 256;

  // Written once into room for the largest PNG such a picture can make, then cut to its size.
  std::vector<std::uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = bytes.size();
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, codes, width, palette.data())) {
    error = image.message;
    return {};
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> encodeRgbPng(const std::uint8_t* rgb, int width, int height, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = bytes.size();
  // A row stride of 0 tells libpng that the rows follow each other without padding.
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, 0, nullptr)) {
    error = image.message;
    return {};
  }
  bytes.resize(size);
  return bytes;
}
