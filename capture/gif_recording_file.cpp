#include "capture/gif_recording_file.h"

#include <gif_lib.h>

#include <algorithm>

#include "capture/capture_file.h"
#include "stream/code_picture.h"
#include "stream/palette.h"

namespace {

constexpr std::uint8_t trailer = 0x3B;
constexpr int colourBits = 8;
// Graphic control: "do not dispose" (1) in bits 2-4, so the next image draws over this one.
constexpr std::uint8_t leaveInPlace = 1 << 2;
// Until the next frame says how long this one showed.
constexpr std::uint16_t unknownDelay = 0;
constexpr std::size_t delayOffsetInControl = 4;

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

GifRecordingFile::~GifRecordingFile() {
  std::string ignored;
  if (fd >= 0) end(ignored);
}

bool GifRecordingFile::begin(int newFd, std::string& error) {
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
  return true;
}

bool GifRecordingFile::addImage(const std::uint8_t* codes, int width, int height, std::string& error) {
  pending.clear();
  const std::uint8_t control[] = {0x21, 0xF9, 4, leaveInPlace, unknownDelay & 0xFF, unknownDelay >> 8, 0, 0};
  pending.insert(pending.end(), std::begin(control), std::end(control));
  if (EGifPutImageDesc(encoder, 0, 0, width, height, false, nullptr) != GIF_OK) {
    error = gifError(encoder->Error);
    return false;
  }
  row.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    // The encoder masks the codes of the row it is given in place.
    std::copy_n(codes + y * width, width, row.begin());
    if (EGifPutLine(encoder, row.data(), width) != GIF_OK) {
      error = gifError(encoder->Error);
      return false;
    }
  }
  const std::uint64_t imageAt = trailerAt;
  if (!writeTail(error)) return false;
  lastDelayAt = imageAt + delayOffsetInControl;
  ++imageCount;
  return true;
}

bool GifRecordingFile::writeTail(std::string& error) {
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

bool GifRecordingFile::setLastDelay(std::uint16_t centiseconds, std::string& error) {
  if (imageCount == 0) return true;
  const std::uint8_t delay[] = {static_cast<std::uint8_t>(centiseconds & 0xFF),
                                static_cast<std::uint8_t>(centiseconds >> 8)};
  return writeAt(fd, lastDelayAt, delay, sizeof delay, error);
}

bool GifRecordingFile::end(std::string& error) {
  bool ok = true;
  if (encoder) {
    int code = 0;
    // The encoder's own trailer goes to `pending`, never to the file, which has one already.
    EGifCloseFile(encoder, &code);
    encoder = nullptr;
  }
  if (fd >= 0) {
    ok = closeFile(fd, error);
    fd = -1;
  }
  return ok;
}
