// The picture the finished frames have built up so far, kept in the window's own pixel layout so
// that showing it is a plain copy. It is drawn on the thread that decodes the stream and handed,
// once per frame, to whoever shows it.
#pragma once

#include <cstdint>

#include "stream/palette.h"

inline constexpr int canvasWidth = 320;
inline constexpr int canvasHeight = 240;

// Row-major, canvasWidth words per row. Pixels no frame has reached yet are 0, as in a new window.
struct FrameCanvas {
  std::uint32_t pixels[canvasWidth * canvasHeight];
};

// Receives the canvas after each finished frame, on the drawing thread. It must copy what it needs
// before returning: the next frame draws into the same canvas.
using CanvasSink = void (*)(const FrameCanvas& canvas);

// Both are set up before any thread decodes: the palette words as the window stores them (the
// FramePalette words for a 0x00RRGGBB window), and the sink.
void setCanvasPalette(const PaletteWords& words);
void setCanvasSink(CanvasSink sink);

// What the frames drawn so far show; read only on the drawing thread.
const FrameCanvas& drawnCanvas();
