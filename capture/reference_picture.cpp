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

// Each code's first code of its colour from the code alone: the palette's colours sit at codes 3 to
// 7 and at each hue's shades 0xA to 0xE, every other code is black, the colour of code 0. No table
// to look in, so the comparison below runs over many pixels at once.
// Written as wrapping byte arithmetic without branches, which compilers turn into vector code.
constexpr std::uint8_t firstCodeByPlace(std::uint8_t code) {
  const auto grey = static_cast<std::uint8_t>(code - 0x03) <= 0x04;
  const auto shade = static_cast<std::uint8_t>((code & 0x0F) - 0x0A) <= 0x04;
  return static_cast<std::uint8_t>(code & -static_cast<std::uint8_t>(grey | shade));
}

constexpr bool placesAgreeWithThePalette() {
  for (std::size_t code = 0; code < FramePalette.size(); ++code) {
    std::size_t first = 0;
    while (FramePalette[first] != FramePalette[code]) ++first;
    if (firstCodeByPlace(static_cast<std::uint8_t>(code)) != first) return false;
  }
  return true;
}
static_assert(placesAgreeWithThePalette(), "the palette's colours have moved: firstCodeByPlace must follow them");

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
  PictureDifference difference;
  int left = reference.width, top = reference.height, right = -1, bottom = -1;
  for (int y = 0; y < reference.height; ++y) {
    const std::uint8_t* shown = &picture.codes[y * canvasWidth];
    const std::uint8_t* wanted =
        &reference.codes[static_cast<std::size_t>(y) * static_cast<std::size_t>(reference.width)];
    // Most rows of a picture that is being waited for are already right: those take one pass of
    // plain comparisons, and only a row that differs is looked at pixel by pixel.
    if (std::memcmp(shown, wanted, static_cast<std::size_t>(reference.width)) == 0) continue;
    // Counted without a branch a pixel, many at once: whether one differs is as good as random.
    const auto differs = [&](int x) {
      return static_cast<unsigned>(wanted[x] != ignoredCode) &
             static_cast<unsigned>(firstCodeByPlace(shown[x]) != wanted[x]);
    };
    std::uint32_t rowCount = 0;
    for (int x = 0; x < reference.width; ++x) rowCount += differs(x);
    if (rowCount == 0) continue;
    int rowLeft = 0;
    while (!differs(rowLeft)) ++rowLeft;
    int rowRight = reference.width - 1;
    while (!differs(rowRight)) --rowRight;
    difference.pixels += rowCount;
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
    top = std::min(top, y);
    bottom = y;
  }
  if (difference.pixels != 0) difference.within = {left, top, right - left + 1, bottom - top + 1};
  return difference;
}
