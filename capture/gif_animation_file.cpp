#include "capture/gif_animation_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <limits>

#include "capture/capture_file.h"
#include "stream/code_picture.h"
#include "stream/palette.h"

namespace {

constexpr std::uint8_t trailer = 0x3B;
constexpr int colourBits = 8;
// Graphic control: "do not dispose" (1) in bits 2-4, so the next image draws over this one.
constexpr std::uint8_t leaveInPlace = 1 << 2;
// Until the next image says how long this one showed.
constexpr std::uint16_t unknownDelay = 0;
constexpr int millisecondsPerDelayUnit = 10;
constexpr std::size_t delayOffsetInControl = 4;
constexpr std::uint8_t hasTransparentCode = 1;
constexpr std::uint8_t unchanged = 0xFF;

int collect(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* pending = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  pending->insert(pending->end(), bytes, bytes + size);
  return size;
}

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF encoder error " + std::to_string(code);
}

}  // namespace

GifAnimationFile::~GifAnimationFile() {
  std::string ignored;
  end(ignored);
}

bool GifAnimationFile::begin(int newFd, const CodePicture& first, std::string& error) {
  fd = newFd;
  int code = 0;
  encoder = EGifOpen(&pending, collect, &code);
  if (!encoder) {
    error = gifError(code);
    return false;
  }
  EGifSetGifVersion(encoder, true);
  GifColorType colours[256];
  for (std::size_t i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(FramePalette[i] >> 16), static_cast<GifByteType>(FramePalette[i] >> 8),
                  static_cast<GifByteType>(FramePalette[i])};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  const bool ok = map && EGifPutScreenDesc(encoder, canvasWidth, canvasHeight, colourBits, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // Played in a loop, as a recording shared in a bug report is expected to.
  static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType loopForever[] = {1, 0, 0};
  if (!ok || EGifPutExtensionLeader(encoder, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(encoder, sizeof application, application) != GIF_OK ||
      EGifPutExtensionBlock(encoder, sizeof loopForever, loopForever) != GIF_OK ||
      EGifPutExtensionTrailer(encoder) != GIF_OK) {
    error = gifError(encoder->Error);
    return false;
  }
  pending.push_back(trailer);
  if (!writeAt(fd, 0, pending.data(), pending.size(), error)) return false;
  trailerAt = pending.size() - 1;
  pending.clear();
  return writeImage(first, nullptr, wholePicture, error);
}

bool GifAnimationFile::addImage(const CodePicture& picture, const CodePicture& before, const PictureRect& changed,
                                std::string& error) {
  // A header byte can leave the code 0xFF in the picture: then this image can mark nothing as
  // unchanged, and stores every code of its rectangle.
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    const std::uint8_t* codes = picture.codes + std::size_t{static_cast<unsigned>(y)} * canvasWidth + changed.x;
    if (std::find(codes, codes + changed.width, unchanged) != codes + changed.width)
      return writeImage(picture, nullptr, changed, error);
  }
  return writeImage(picture, &before, changed, error);
}

bool GifAnimationFile::writeImage(const CodePicture& picture, const CodePicture* before, const PictureRect& changed,
                                  std::string& error) {
  pending.clear();
  const std::uint8_t flags = leaveInPlace | (before ? hasTransparentCode : 0);
  const std::uint8_t control[] = {0x21, 0xF9, 4, flags, unknownDelay & 0xFF, unknownDelay >> 8, unchanged, 0};
  pending.insert(pending.end(), std::begin(control), std::end(control));
  if (EGifPutImageDesc(encoder, changed.x, changed.y, changed.width, changed.height, false, nullptr) != GIF_OK) {
    error = gifError(encoder->Error);
    return false;
  }
  row.resize(static_cast<std::size_t>(changed.width));
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    // The encoder masks the codes of the row it is given in place.
    const std::size_t at = std::size_t{static_cast<unsigned>(y)} * canvasWidth + changed.x;
    std::copy_n(picture.codes + at, changed.width, row.begin());
    if (before)
      for (int x = 0; x < changed.width; ++x)
        if (row[x] == before->codes[at + x]) row[x] = unchanged;
    if (EGifPutLine(encoder, row.data(), changed.width) != GIF_OK) {
      error = gifError(encoder->Error);
      return false;
    }
  }
  const std::uint64_t imageAt = trailerAt;
  if (!writeTail(error)) return false;
  lastDelayAt = imageAt + delayOffsetInControl;
  anyImage = true;
  return true;
}

bool GifAnimationFile::writeTail(std::string& error) {
  pending.push_back(trailer);
  // Behind the old trailer first: a failure or a kill here leaves the file ending where it did.
  if (!writeAt(fd, trailerAt + 1, pending.data() + 1, pending.size() - 1, error)) {
    truncateTo(fd, trailerAt + 1);
    return false;
  }
  if (!writeAt(fd, trailerAt, pending.data(), 1, error)) {
    truncateTo(fd, trailerAt + 1);
    return false;
  }
  trailerAt += pending.size() - 1;
  pending.clear();
  return true;
}

bool GifAnimationFile::setLastDuration(std::chrono::milliseconds duration, std::string& error) {
  if (!anyImage) return true;
  const auto centiseconds = static_cast<std::uint16_t>(std::clamp<std::int64_t>(
      duration.count() / millisecondsPerDelayUnit, 0, std::numeric_limits<std::uint16_t>::max()));
  const std::uint8_t delay[] = {static_cast<std::uint8_t>(centiseconds & 0xFF),
                                static_cast<std::uint8_t>(centiseconds >> 8)};
  return writeAt(fd, lastDelayAt, delay, sizeof delay, error);
}

bool GifAnimationFile::end(std::string&) {
  if (encoder) {
    int code = 0;
    // The encoder's own trailer goes to `pending`, never to the file, which has one already.
    EGifCloseFile(encoder, &code);
    encoder = nullptr;
  }
  fd = -1;
  return true;
}
