#include <algorithm>
#include <cstring>

#include "stream/screen_stream.h"

FrameStore frameStore{};
ScreenDecoder screenDecoder{};
LineCounts lineCounts;

void clearFrameStore() {
  std::memset(frameStore.cells, 0, sizeof frameStore.cells);
  screenDecoder.pixelCount = 0;
}

void startConnection() {
  screenDecoder.decoderPhase = DecoderPhase::Header;
  screenDecoder.headerCount = 0;
  screenDecoder.pixelCount = 0;
  screenDecoder.firstFrameOfConnection = true;
  for (std::atomic<std::uint64_t>* count :
       {&lineCounts.bytes, &lineCounts.frames, &lineCounts.framesNotWhole, &lineCounts.framesDrawn})
    count->store(0, std::memory_order_relaxed);
  for (std::atomic<std::uint32_t>* size : {&lineCounts.frameWidth, &lineCounts.frameHeight, &lineCounts.frameCodes})
    size->store(0, std::memory_order_relaxed);
}

namespace {

constexpr std::uint8_t endByte = 0xFF;

void takeHeaderByte(std::uint8_t b) {
  frameStore.cells[screenDecoder.headerCount] = b;
  ++screenDecoder.headerCount;
  if (screenDecoder.headerCount <= 3) return;

  screenDecoder.headerCount = 0;
  screenDecoder.decoderPhase = DecoderPhase::Pixels;
  const unsigned width = frameStore.cells[0] * 256u + frameStore.cells[1];
  const unsigned height = frameStore.cells[2] * 256u + frameStore.cells[3];
  // The clamped width is also the row length of the codes that follow.
  frameStore.width = static_cast<std::uint16_t>(std::min<unsigned>(width, frameMaxWidth));
  frameStore.height = static_cast<std::uint16_t>(std::min<unsigned>(height, frameMaxHeight));
  screenDecoder.frameCells = std::uint32_t{frameStore.width} * frameStore.height;
  screenDecoder.headerCells = width * height;
  lineCounts.frameWidth.store(width, std::memory_order_relaxed);
  lineCounts.frameHeight.store(height, std::memory_order_relaxed);
}

// The end byte of the pixel phase, whichever way the bytes came: every rule about a finished frame
// belongs here.
void finishFrame() {
  const std::uint32_t codes = screenDecoder.pixelCount;
  countOne(lineCounts.frames);
  if (codes < screenDecoder.headerCells) countOne(lineCounts.framesNotWhole);
  // A frame joined part-way has a header made of codes; it would draw a mixture.
  const bool joinedPartWay = screenDecoder.firstFrameOfConnection && codes != screenDecoder.headerCells;
  screenDecoder.firstFrameOfConnection = false;
  // Drawn before the reset, so the drawing sees this frame's size.
  if (!joinedPartWay) {
    renderFrame();
    countOne(lineCounts.framesDrawn);
  }
  screenDecoder.pixelCount = 0;
  screenDecoder.decoderPhase = DecoderPhase::Header;
}

void takePixelByte(std::uint8_t b) {
  if (b == endByte) {
    finishFrame();
    return;
  }
  if (screenDecoder.pixelCount < screenDecoder.frameCells) frameStore.cells[screenDecoder.pixelCount] = b;
  ++screenDecoder.pixelCount;
}

// Codes of the pixel phase (no end byte among them), as takePixelByte takes them one by one: the
// count runs on through the dropped ones and wraps as a 32-bit count does.
void takeCodes(const std::uint8_t* codes, std::size_t size) {
  while (size > 0) {
    const std::uint32_t counted = screenDecoder.pixelCount;
    const std::size_t beforeWrap = (std::uint64_t{1} << 32) - counted;
    const std::size_t piece = std::min(size, beforeWrap);
    if (counted < screenDecoder.frameCells) {
      std::memcpy(frameStore.cells + counted, codes, std::min<std::size_t>(piece, screenDecoder.frameCells - counted));
    }
    screenDecoder.pixelCount = static_cast<std::uint32_t>(counted + piece);
    codes += piece;
    size -= piece;
  }
}

}  // namespace

void decodeByte(std::uint8_t b) {
  countOne(lineCounts.bytes);
  if (screenDecoder.decoderPhase == DecoderPhase::Header)
    takeHeaderByte(b);
  else
    takePixelByte(b);
  lineCounts.frameCodes.store(screenDecoder.pixelCount, std::memory_order_relaxed);
}

void decodeBytes(const std::uint8_t* bytes, std::size_t size) {
  countMore(lineCounts.bytes, size);
  const std::uint8_t* const end = bytes + size;
  while (bytes != end) {
    if (screenDecoder.decoderPhase == DecoderPhase::Header) {
      takeHeaderByte(*bytes++);
      continue;
    }
    const void* found = std::memchr(bytes, endByte, static_cast<std::size_t>(end - bytes));
    const std::uint8_t* const codesEnd = found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
    takeCodes(bytes, static_cast<std::size_t>(codesEnd - bytes));
    bytes = codesEnd;
    if (bytes != end) {
      finishFrame();
      ++bytes;
    }
  }
  lineCounts.frameCodes.store(screenDecoder.pixelCount, std::memory_order_relaxed);
}
