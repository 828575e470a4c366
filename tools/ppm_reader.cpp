/*
 * Parses a whole Netpbm colour image held in memory. parsePpm checks the signature, reads width,
 * height and maxval through a PpmScanner, sizes the pixel buffer, then hands scanner and image to
 * the binary or the plain raster reader. Both readers carry on from where the header left the
 * scanner, rescale samples through toByte, and return either the filled image or a one-line
 * failure.
 */
#include "tools/ppm_reader.h"

#include <cstddef>
#include <optional>
#include <string>

namespace {

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// A cursor over the file's bytes. `at` must not pass the end, or remaining() would wrap round to a
// huge value, so callers check the length before they use here() or advance().
class PpmScanner {
 public:
  explicit PpmScanner(std::span<const std::uint8_t> bytes) : file(bytes) {}

  std::size_t position() const { return at; }
  std::size_t remaining() const { return file.size() - at; }
  const std::uint8_t* here() const { return file.data() + at; }
  void advance(std::size_t n) { at += n; }

  // Whitespace and '#' comments (to the end of the line) may sit between any two numbers.
  void skipSpaceAndComments() {
    while (at < file.size()) {
      if (isSpace(file[at])) {
        ++at;
      } else if (file[at] == '#') {
        while (at < file.size() && file[at] != '\n' && file[at] != '\r') ++at;
      } else {
        return;
      }
    }
  }

  // A decimal number no larger than `limit`; nullopt when there is none or it is too big.
  std::optional<unsigned> number(unsigned limit) {
    skipSpaceAndComments();
    if (at >= file.size() || !isDigit(file[at])) return std::nullopt;
    unsigned long value = 0;
    while (at < file.size() && isDigit(file[at])) {
      value = value * 10 + (file[at] - '0');
      // Tested after each digit, so value is at most `limit` before the next multiplication and
      // cannot overflow: with limit 8192, "99999" is given up at 9999.
      if (value > limit) return std::nullopt;
      ++at;
    }
    return static_cast<unsigned>(value);
  }

 private:
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

// Adding half of maxval rounds to the nearest value: with maxval 1023, sample 3 gives (765 + 511)
// / 1023 = 1, where plain division gives 0. maxval must not be 0, which parsePpm ensures.
std::uint8_t toByte(unsigned sample, unsigned maxval) {
  return static_cast<std::uint8_t>((sample * 255UL + maxval / 2) / maxval);
}

ImageResult readBinaryRaster(PpmScanner& scan, RgbImage image, unsigned maxval) {
  // Exactly one whitespace byte separates maxval from the raster, whose first byte may itself
  // look like whitespace.
  if (scan.remaining() == 0 || !isSpace(*scan.here()))
    return ImageResult::failure("PPM header: no whitespace after maxval");
  scan.advance(1);
  const std::size_t bytesPerSample = maxval > 255 ? 2 : 1;
  // rgb.size() already counts three samples per pixel, so a 2x2 image with maxval 65535 needs 12 *
  // 2 = 24 bytes.
  const std::size_t needed = image.rgb.size() * bytesPerSample;
  if (scan.remaining() < needed)
    return ImageResult::failure("PPM pixel data truncated: " + std::to_string(scan.remaining()) + " of " +
                                std::to_string(needed) + " bytes");
  const std::uint8_t* raster = scan.here();
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    // Two-byte samples have the high byte first: 0x01 0x02 is 258.
    const unsigned sample = bytesPerSample == 2 ? (unsigned{raster[2 * i]} << 8) | raster[2 * i + 1] : raster[i];
    // A larger sample would scale past 255 and be cut by toByte's cast: 200 with maxval 100 gives
    // 510, which would be stored as 254.
    if (sample > maxval)
      return ImageResult::failure("PPM sample " + std::to_string(sample) + " above maxval " + std::to_string(maxval));
    image.rgb[i] = toByte(sample, maxval);
  }
  return {std::move(image), {}};
}

ImageResult readPlainRaster(PpmScanner& scan, RgbImage image, unsigned maxval) {
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    // number() skips these too, but doing it here first lets data that ran out be reported as
    // truncated rather than as a bad number.
    scan.skipSpaceAndComments();
    if (scan.remaining() == 0)
      return ImageResult::failure("PPM pixel data truncated: " + std::to_string(i) + " of " +
                                  std::to_string(image.rgb.size()) + " samples");
    const auto sample = scan.number(maxval);
    if (!sample)
      return ImageResult::failure("PPM sample " + std::to_string(i) + " is not a number up to maxval " +
                                  std::to_string(maxval));
    image.rgb[i] = toByte(*sample, maxval);
  }
  return {std::move(image), {}};
}

}  // namespace

ImageResult parsePpm(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '3'))
    return ImageResult::failure("not a PPM image (no P6 or P3 signature)");
  const bool plain = bytes[1] == '3';
  PpmScanner scan(bytes);
  scan.advance(2);
  if (scan.remaining() == 0 || (!isSpace(*scan.here()) && *scan.here() != '#'))
    return ImageResult::failure("PPM header: no whitespace after the signature");

  const auto width = scan.number(maxImageSide);
  const auto height = width ? scan.number(maxImageSide) : std::nullopt;
  if (!width || !height || *width == 0 || *height == 0)
    return ImageResult::failure("PPM header: width and height must be numbers from 1 to " +
                                std::to_string(maxImageSide));
  const auto maxval = scan.number(65535);
  if (!maxval || *maxval == 0) return ImageResult::failure("PPM header: maxval must be a number from 1 to 65535");

  RgbImage image;
  image.width = static_cast<int>(*width);
  image.height = static_cast<int>(*height);
  // Both raster readers take their sample count from this size. With both sides limited above, it
  // is at most 8192 * 8192 * 3 = 201,326,592 bytes.
  image.rgb.resize(static_cast<std::size_t>(*width) * *height * 3);
  return plain ? readPlainRaster(scan, std::move(image), *maxval) : readBinaryRaster(scan, std::move(image), *maxval);
}
