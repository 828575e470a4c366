#include "capture/reference_picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "stream/palette.h"

namespace {

std::array<std::uint8_t, 256> buildFirstCodes() {
  std::array<std::uint8_t, 256> first{};
  for (std::size_t code = 0; code < first.size(); ++code) {
    std::size_t earliest = 0;
    while (FramePalette[earliest] != FramePalette[code]) ++earliest;
    first[code] = static_cast<std::uint8_t>(earliest);
  }
  return first;
}

// The first code of a colour, or -1 for a colour of none.
int codeOfColour(std::uint32_t rgb) {
  for (std::size_t code = 0; code < FramePalette.size(); ++code)
    if (FramePalette[code] == rgb) return static_cast<int>(code);
  return -1;
}

}  // namespace

const std::array<std::uint8_t, 256>& firstCodeOfColour() {
  static const std::array<std::uint8_t, 256> first = buildFirstCodes();
  return first;
}

std::optional<ReferencePicture> readReferencePicture(const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": not a PNG picture that can be read (" + image.message + ")";
    return std::nullopt;
  }
  if (image.width > static_cast<png_uint_32>(canvasWidth) || image.height > static_cast<png_uint_32>(canvasHeight)) {
    error = path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            ": a reference is at most " + std::to_string(canvasWidth) + "x" + std::to_string(canvasHeight);
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    error = path + ": not a PNG picture that can be read (" + image.message + ")";
    return std::nullopt;
  }
  ReferencePicture reference{path, static_cast<int>(image.width), static_cast<int>(image.height), {}};
  reference.codes.resize(static_cast<std::size_t>(reference.width) * static_cast<std::size_t>(reference.height));
  // A picture holds few colours: the last one found is looked up again only when the colour changes.
  std::uint32_t lastColour = 0xFFFFFFFF;
  int lastCode = -1;
  for (std::size_t at = 0; at < reference.codes.size(); ++at) {
    const std::uint8_t* pixel = &rgba[at * 4];
    const std::uint32_t rgb = (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
    const bool opaque = pixel[3] == 0xFF;
    if (rgb != lastColour) {
      lastColour = rgb;
      lastCode = codeOfColour(rgb);
    }
    if (!opaque || lastCode < 0) {
      const auto x = at % static_cast<std::size_t>(reference.width);
      const auto y = at / static_cast<std::size_t>(reference.width);
      char colour[16];
      if (opaque)
        std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(rgb));
      else
        std::snprintf(colour, sizeof colour, "#%06X%02X", static_cast<unsigned>(rgb), static_cast<unsigned>(pixel[3]));
      error =
          path + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + colour +
          (opaque ? ", a colour not in the device's palette" : ", not opaque: the device's screen has no see-through");
      return std::nullopt;
    }
    reference.codes[at] = static_cast<std::uint8_t>(lastCode);
  }
  return reference;
}

void ignoreArea(ReferencePicture& reference, const PictureRect& area) {
  const int left = std::max(area.x, 0);
  const int top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, reference.width);
  const int bottom = std::min(area.y + area.height, reference.height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      reference.codes[static_cast<std::size_t>(y) * static_cast<std::size_t>(reference.width) +
                      static_cast<std::size_t>(x)] = ignoredCode;
}

PictureDifference compareWithReference(const CodePicture& picture, const ReferencePicture& reference) {
  const std::array<std::uint8_t, 256>& first = firstCodeOfColour();
  PictureDifference difference;
  int left = reference.width, top = reference.height, right = -1, bottom = -1;
  for (int y = 0; y < reference.height; ++y) {
    const std::uint8_t* shown = &picture.codes[y * canvasWidth];
    const std::uint8_t* wanted =
        &reference.codes[static_cast<std::size_t>(y) * static_cast<std::size_t>(reference.width)];
    // Most rows of a picture that is being waited for are already right: those take one pass of
    // plain comparisons, and only a row that differs is looked at pixel by pixel.
    if (std::memcmp(shown, wanted, static_cast<std::size_t>(reference.width)) == 0) continue;
    std::uint32_t rowCount = 0;
    int rowLeft = reference.width, rowRight = -1;
    for (int x = 0; x < reference.width; ++x) {
      const bool differs = wanted[x] != ignoredCode && first[shown[x]] != wanted[x];
      rowCount += differs;
      if (differs) {
        rowLeft = std::min(rowLeft, x);
        rowRight = x;
      }
    }
    if (rowCount == 0) continue;
    difference.pixels += rowCount;
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
    top = std::min(top, y);
    bottom = y;
  }
  if (difference.pixels != 0) difference.within = {left, top, right - left + 1, bottom - top + 1};
  return difference;
}
