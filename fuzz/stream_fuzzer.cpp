// Feeds arbitrary byte streams to the decoder and checks, after every byte, that it drew exactly
// when the plain model of the stream finished a frame, and that the canvas then shows what the
// model shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/wire_model.h"
#include "stream/screen_stream.h"

namespace {

static_assert(WireModel::screenWidth == canvasWidth && WireModel::screenHeight == canvasHeight);

WireModel model;
int framesDrawn = 0;

void countFrame(const FrameCanvas&) { ++framesDrawn; }

[[noreturn]] void mismatch(const char* what, std::size_t offset) {
  std::fprintf(stderr, "stream_fuzzer: %s after byte %zu of the input\n", what, offset);
  std::abort();
}

// Compares the rows [0, rows) and columns [0, columns) of both screens.
void compareScreens(int columns, int rows, std::size_t offset) {
  const std::uint32_t* drawn = drawnCanvas().pixels;
  const std::uint32_t* expected = model.screen().data();
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * canvasWidth;
    if (std::memcmp(drawn + row, expected + row, columns * sizeof(std::uint32_t)) == 0) continue;
    for (int x = 0; x < columns; ++x) {
      if (drawn[row + x] != expected[row + x]) {
        std::fprintf(stderr, "stream_fuzzer: pixel (%d, %d) is %06X, the model says %06X\n", x, y, drawn[row + x],
                     expected[row + x]);
        break;
      }
    }
    mismatch("the canvas differs from the model", offset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input starts as a freshly started program would, except that the canvas keeps what
  // earlier inputs drew: the model starts from it, as the window keeps its picture.
  clearFrameStore();
  screenDecoder = ScreenDecoder{};
  setCanvasPalette(FramePalette);
  setCanvasSink(countFrame);
  model.restart(drawnCanvas().pixels);
  framesDrawn = 0;

  int framesExpected = 0;
  for (std::size_t i = 0; i < size; ++i) {
    decodeByte(data[i]);
    const bool ended = model.take(data[i]);
    framesExpected += ended;
    if (framesDrawn != framesExpected) mismatch(ended ? "a finished frame was not drawn" : "a frame was drawn early", i);
    // A frame draws only its own rectangle; the whole canvas is compared once at the end, which
    // also catches a drawing that strayed outside it.
    if (ended) compareScreens(model.drawnWidth(), model.drawnHeight(), i);
  }
  compareScreens(canvasWidth, canvasHeight, size);
  return 0;
}
