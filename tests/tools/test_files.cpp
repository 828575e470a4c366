/*
 * Writes test input to disk, with text going through the byte writer unchanged, and reports
 * failures it detects by throwing std::runtime_error.
 */
#include "test_files.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream failed, so a missing folder ends here too.
  if (!file) throw std::runtime_error("cannot write " + path);
}

void writeText(const std::string& path, const std::string& text) {
  writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void writePng(const std::string& path, int width, int height, std::uint32_t format,
              const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  // libpng gets only a pointer, so a short buffer would be read past its end; 2x1 in
  // PNG_FORMAT_RGBA needs 8 bytes.
  if (pixels.size() != PNG_IMAGE_SIZE(image)) throw std::runtime_error("pixel buffer does not match the PNG size");
  // Row stride 0 means rows packed without padding, top row first.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("libpng cannot write ") + path + ": " + image.message);
}
