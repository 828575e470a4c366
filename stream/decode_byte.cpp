#include <algorithm>
#include <cstring>

#include "stream/screen_stream.h"

FrameStore frameStore{};
ScreenDecoder screenDecoder{};

void clearFrameStore() {
  std::memset(frameStore.cells, 0, sizeof frameStore.cells);
  screenDecoder.pixelCount = 0;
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
}

void takePixelByte(std::uint8_t b) {
  if (b == 0xFF) {
    // Drawn before the reset, so the drawing sees this frame's size.
    renderFrame();
    screenDecoder.pixelCount = 0;
    screenDecoder.decoderPhase = DecoderPhase::Header;
    return;
  }
  if (screenDecoder.pixelCount < screenDecoder.frameCells) frameStore.cells[screenDecoder.pixelCount] = b;
  ++screenDecoder.pixelCount;
}

}  // namespace

void decodeByte(std::uint8_t b) {
  if (screenDecoder.decoderPhase == DecoderPhase::Header)
    takeHeaderByte(b);
  else
    takePixelByte(b);
}
