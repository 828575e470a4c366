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
  for (std::atomic<std::uint64_t>* count : {&lineCounts.bytes, &lineCounts.frames, &lineCounts.framesNotWhole})
    count->store(0, std::memory_order_relaxed);
}

namespace {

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
}

// The end byte of the pixel phase: every rule about a finished frame belongs here.
void finishFrame() {
  const std::uint32_t codes = screenDecoder.pixelCount;
  countOne(lineCounts.frames);
  if (codes < screenDecoder.headerCells) countOne(lineCounts.framesNotWhole);
  // A frame joined part-way has a header made of codes; it would draw a mixture.
  const bool joinedPartWay = screenDecoder.firstFrameOfConnection && codes != screenDecoder.headerCells;
  screenDecoder.firstFrameOfConnection = false;
  // Drawn before the reset, so the drawing sees this frame's size.
  if (!joinedPartWay) renderFrame();
  screenDecoder.pixelCount = 0;
  screenDecoder.decoderPhase = DecoderPhase::Header;
}

void takePixelByte(std::uint8_t b) {
  if (b == 0xFF) {
    finishFrame();
    return;
  }
  if (screenDecoder.pixelCount < screenDecoder.frameCells) frameStore.cells[screenDecoder.pixelCount] = b;
  ++screenDecoder.pixelCount;
}

}  // namespace

void decodeByte(std::uint8_t b) {
  countOne(lineCounts.bytes);
  if (screenDecoder.decoderPhase == DecoderPhase::Header)
    takeHeaderByte(b);
  else
    takePixelByte(b);
}
