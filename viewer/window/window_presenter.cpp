#include "viewer/window/window_presenter.h"

#include <algorithm>
#include <cstring>

#include "stream/code_picture.h"
#include "viewer/window/pixel_layout.h"
#include "viewer/window/screen_update.h"
#include "viewer/window/window_handoff.h"
#include "viewer/window/window_zoom.h"

SDL_Surface* screenSurface = nullptr;

namespace {

std::uint64_t shownFrameSerial = 0;
std::uint64_t shownCaptionSerial = 0;
WindowCaption shownCaption = WindowCaption::SelectPort;
// The newest picture taken from the hand-off; its buffer is the main thread's until the next take.
const CodePicture* takenPicture = nullptr;
const CodePicture blackPicture{};
// Changes taken from the hand-off that have not reached the surface (a lock that failed).
PictureRect notDrawn;
PaletteWords surfaceWords = FramePalette;
OverlayPainter overlayPainter = nullptr;

const CodePicture& shownPicture() { return takenPicture ? *takenPicture : blackPicture; }

// The surface is 32 bits a pixel: SDL_SetVideoMode gives the depth asked for. Each picture row
// becomes one widened row (every code's word `zoom` times), copied `zoom` times down.
void drawCodes(const CodePicture& picture, const PictureRect& area, int zoom) {
  auto* target = static_cast<std::uint8_t*>(screenSurface->pixels);
  const int pitch = screenSurface->pitch;
  const std::size_t rowBytes = static_cast<std::size_t>(area.width) * zoom * sizeof(std::uint32_t);
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint8_t* firstRow =
        target + static_cast<std::size_t>(y) * zoom * pitch + std::size_t(area.x) * zoom * sizeof(std::uint32_t);
    auto* out = reinterpret_cast<std::uint32_t*>(firstRow);
    const std::uint8_t* in = picture.codes + y * canvasWidth + area.x;
    if (zoom == 1) {
      for (int x = 0; x < area.width; ++x) out[x] = surfaceWords[in[x]];
      continue;
    }
    for (int x = 0; x < area.width; ++x) out = std::fill_n(out, zoom, surfaceWords[in[x]]);
    for (int copy = 1; copy < zoom; ++copy) std::memcpy(firstRow + std::size_t(copy) * pitch, firstRow, rowBytes);
  }
}

// Draws `area` of the picture (picture pixels) and the overlay over it, and shows it; false,
// with nothing drawn, when the surface cannot be locked.
bool showArea(const CodePicture& picture, const PictureRect& area) {
  if (area.empty()) return true;
  const bool mustLock = SDL_MUSTLOCK(screenSurface);
  if (mustLock && SDL_LockSurface(screenSurface) < 0) return false;
  const int zoom = windowZoom();
  drawCodes(picture, area, zoom);
  SDL_Rect shown{static_cast<Sint16>(area.x * zoom), static_cast<Sint16>(area.y * zoom),
                 static_cast<Uint16>(area.width * zoom), static_cast<Uint16>(area.height * zoom)};
  if (overlayPainter) overlayPainter(screenSurface, shown);
  if (mustLock) SDL_UnlockSurface(screenSurface);
  showSurfaceArea(screenSurface, shown);
  return true;
}

}  // namespace

void setWindowSurface(SDL_Surface* surface) {
  screenSurface = surface;
  surfaceWords = paletteForLayout(*surface->format);
}

bool presentHandedOffState() {
  const WindowState* state = takeHandedOffState();
  if (!state) return false;
  takenPicture = &state->picture;
  if (state->captionSerial != shownCaptionSerial) {
    shownCaptionSerial = state->captionSerial;
    shownCaption = state->caption;
    SDL_WM_SetCaption(captionText(state->caption), nullptr);
  }
  const PictureRect toDraw = unite(notDrawn, state->changed);
  // A surface that cannot be locked skips the frame: nothing drawn, nothing updated, and what it
  // changed is drawn with the next one.
  notDrawn = showArea(*takenPicture, toDraw) ? PictureRect{} : toDraw;
  if (state->frameSerial == shownFrameSerial) return false;
  shownFrameSerial = state->frameSerial;
  return notDrawn.empty();
}

void showLastPictureAgain() { notDrawn = showArea(shownPicture(), wholePicture) ? PictureRect{} : wholePicture; }

void repaintPicture(const SDL_Rect& area) {
  const int zoom = windowZoom();
  // Every picture pixel the area touches, so the whole area is drawn.
  const int left = std::clamp(area.x / zoom, 0, canvasWidth);
  const int top = std::clamp(area.y / zoom, 0, canvasHeight);
  const int right = std::clamp((area.x + area.w + zoom - 1) / zoom, left, canvasWidth);
  const int bottom = std::clamp((area.y + area.h + zoom - 1) / zoom, top, canvasHeight);
  const PictureRect picturePart{left, top, right - left, bottom - top};
  if (!showArea(shownPicture(), picturePart)) notDrawn = unite(notDrawn, picturePart);
}

std::uint64_t framesShown() { return shownFrameSerial; }

WindowCaption captionShown() { return shownCaption; }

void setOverlayPainter(OverlayPainter painter) { overlayPainter = painter; }
