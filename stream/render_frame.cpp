/*
 * Turns the frame store's codes into canvas pixels through a replaceable palette, then passes the
 * canvas to the sink if one is set, all within the caller's thread.
 */
#include "stream/screen_stream.h"

namespace {

PaletteWords canvasPalette = FramePalette;
CanvasSink canvasSink = nullptr;
FrameCanvas canvas{};

}  // namespace

void setCanvasPalette(const PaletteWords& words) { canvasPalette = words; }

void setCanvasSink(CanvasSink sink) { canvasSink = sink; }

const FrameCanvas& drawnCanvas() { return canvas; }

void renderFrame() {
  const std::uint8_t* source = frameStore.cells;
  for (int y = 0; y < frameStore.height; ++y) {
    // Canvas rows lie canvasWidth apart while the codes run on without gaps, so a narrower frame
    // still lines up.
    std::uint32_t* row = canvas.pixels + y * canvasWidth;
    for (int x = 0; x < frameStore.width; ++x) row[x] = canvasPalette[*source++];
  }
  if (canvasSink) canvasSink(canvas);
}
