/*
 * Shows the newest handed-off state in the window: the caption goes to the title bar, and a new
 * frame is copied to the surface at the current zoom, overlaid with text and then updated on the
 * screen. The last taken canvas is remembered, so the picture can be drawn again in full or under
 * a rectangle without a new frame.
 */
#include "viewer/window_presenter.h"

#include <algorithm>
#include <cstring>

#include "viewer/osd/overlay.h"
#include "viewer/window_handoff.h"
#include "viewer/window_zoom.h"

SDL_Surface* screenSurface = nullptr;

namespace {

std::uint64_t shownFrameSerial = 0;
std::uint64_t shownCaptionSerial = 0;
WindowCaption shownCaption = WindowCaption::SelectPort;
// The newest picture taken from the hand-off; its buffer is the main thread's until the next take.
const FrameCanvas* takenCanvas = nullptr;
// Value-initialised, so its pixels are zero; stands in until a state has been taken.
const FrameCanvas blackCanvas{};

// Each canvas row becomes one widened row (every pixel `zoom` times), copied `zoom` times down.
void copyZoomed(const FrameCanvas& canvas, std::uint8_t* target, int pitch, int zoom) {
  const std::size_t rowBytes = std::size_t{canvasWidth} * zoom * sizeof(std::uint32_t);
  for (int y = 0; y < canvasHeight; ++y) {
    // Rows are stepped by pitch, which may exceed rowBytes. At zoom 3, canvas row 2 starts at
    // surface row 6, and the copies below fill rows 7 and 8.
    std::uint8_t* firstRow = target + std::size_t(y) * zoom * pitch;
    auto* out = reinterpret_cast<std::uint32_t*>(firstRow);
    for (const std::uint32_t* in = canvas.pixels + y * canvasWidth; in != canvas.pixels + (y + 1) * canvasWidth; ++in)
      out = std::fill_n(out, zoom, *in);
    for (int copy = 1; copy < zoom; ++copy) std::memcpy(firstRow + std::size_t(copy) * pitch, firstRow, rowBytes);
  }
}

bool copyToSurface(const FrameCanvas& canvas) {
  const bool mustLock = SDL_MUSTLOCK(screenSurface);
  if (mustLock && SDL_LockSurface(screenSurface) < 0) return false;
  auto* target = static_cast<std::uint8_t*>(screenSurface->pixels);
  const int zoom = windowZoom();
  if (zoom == 1) {
    for (int y = 0; y < canvasHeight; ++y)
      std::memcpy(target + y * screenSurface->pitch, canvas.pixels + y * canvasWidth,
                  canvasWidth * sizeof(std::uint32_t));
  } else {
    copyZoomed(canvas, target, screenSurface->pitch, zoom);
  }
  if (mustLock) SDL_UnlockSurface(screenSurface);
  return true;
}

// The whole window, whatever the frame's size.
void updateWholeWindow() {
  SDL_UpdateRect(screenSurface, 0, 0, canvasWidth * windowZoom(), canvasHeight * windowZoom());
}

}  // namespace

bool presentHandedOffState() {
  const WindowState* state = takeHandedOffState();
  if (!state) return false;
  // Moved on every take, even one that brings only a caption, because taking a state gives the
  // previous buffer back to the worker to overwrite.
  takenCanvas = &state->canvas;
  if (state->captionSerial != shownCaptionSerial) {
    shownCaptionSerial = state->captionSerial;
    shownCaption = state->caption;
    SDL_WM_SetCaption(captionText(state->caption), nullptr);
  }
  // A caption-only state carries the old frame serial, so it ends here with the title already set
  // and no pixels copied.
  if (state->frameSerial == shownFrameSerial) return false;
  shownFrameSerial = state->frameSerial;
  // A surface that cannot be locked skips the frame: nothing drawn, nothing updated.
  if (!copyToSurface(state->canvas)) return false;
  // The copy overwrites the whole picture, so the text has to be drawn again after it and before
  // the update.
  drawOnScreenText();
  updateWholeWindow();
  return true;
}

void showLastPictureAgain() {
  if (!copyToSurface(takenCanvas ? *takenCanvas : blackCanvas)) return;
  drawOnScreenText();
  updateWholeWindow();
}

std::uint64_t framesShown() { return shownFrameSerial; }

WindowCaption captionShown() { return shownCaption; }

void repaintPictureUnder(int x, int y, int width, int height) {
  const int left = std::clamp(x, 0, canvasWidth), top = std::clamp(y, 0, canvasHeight);
  // The far edges are clamped separately, so a part outside shrinks the rectangle instead of
  // shifting it: x = -5 with width 20 gives columns 0 to 14.
  const int right = std::clamp(x + width, 0, canvasWidth), bottom = std::clamp(y + height, 0, canvasHeight);
  if (left >= right || top >= bottom) return;
  const bool mustLock = SDL_MUSTLOCK(screenSurface);
  if (mustLock && SDL_LockSurface(screenSurface) < 0) return;
  const FrameCanvas& canvas = takenCanvas ? *takenCanvas : blackCanvas;
  const int zoom = windowZoom();
  auto* target = static_cast<std::uint8_t*>(screenSurface->pixels);
  // Runs over surface rows; row / zoom finds the picture row. At zoom 3, picture row 10 covers
  // surface rows 30 to 32.
  for (int row = top * zoom; row < bottom * zoom; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(target + std::size_t(row) * screenSurface->pitch) + left * zoom;
    const std::uint32_t* in = canvas.pixels + (row / zoom) * canvasWidth;
    for (int column = left; column < right; ++column) out = std::fill_n(out, zoom, in[column]);
  }
  if (mustLock) SDL_UnlockSurface(screenSurface);
}
