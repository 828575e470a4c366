#include "viewer/window/window_presenter.h"

#include <algorithm>
#include <cstring>

#include "stream/code_picture.h"
#include "viewer/window/pixel_layout.h"
#include "viewer/window/screen_update.h"
#include "viewer/window/window_handoff.h"

namespace {

// The surface from SDL_SetVideoMode, its size the picture's times the zoom; a zoom change sets
// the video mode again and puts the new surface here.
SDL_Surface* screenSurface = nullptr;
int currentZoom = smallestZoom;
int fittingZoom = largestZoom;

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
  const int zoom = currentZoom;
  drawCodes(picture, area, zoom);
  SDL_Rect shown{static_cast<Sint16>(area.x * zoom), static_cast<Sint16>(area.y * zoom),
                 static_cast<Uint16>(area.width * zoom), static_cast<Uint16>(area.height * zoom)};
  if (overlayPainter) overlayPainter(*screenSurface, shown, zoom);
  if (mustLock) SDL_UnlockSurface(screenSurface);
  showSurfaceArea(screenSurface, shown);
  return true;
}

// The picture last taken from the hand-off (black before the first) onto the whole surface
// again, for a surface that has just been made.
void showLastPictureAgain() { notDrawn = showArea(shownPicture(), wholePicture) ? PictureRect{} : wholePicture; }

}  // namespace

bool openWindow(int zoom) {
  SDL_Surface* surface = SDL_SetVideoMode(canvasWidth * zoom, canvasHeight * zoom, 32, SDL_SWSURFACE);
  if (!surface) return false;
  screenSurface = surface;
  currentZoom = zoom;
  surfaceWords = paletteForLayout(*surface->format);
  return true;
}

int windowZoom() { return currentZoom; }

void noteScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  fittingZoom = std::clamp(std::min(width / canvasWidth, height / canvasHeight), smallestZoom, largestZoom);
}

int largestFittingZoom() { return fittingZoom; }

ZoomChange changeWindowZoom(int step) {
  using Outcome = ZoomChange::Outcome;
  const int zoom = std::clamp(currentZoom + step, smallestZoom, fittingZoom);
  if (zoom == currentZoom) {
    if (step < 0) return {Outcome::AtSmallest, currentZoom, {}};
    return {fittingZoom < largestZoom ? Outcome::AtLargestFits : Outcome::AtLargest, currentZoom, {}};
  }
  const int before = currentZoom;
  if (!openWindow(zoom) && !openWindow(before)) return {Outcome::Failed, before, SDL_GetError()};
  showLastPictureAgain();
  return {Outcome::Changed, currentZoom, {}};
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

void repaintPicture(const SDL_Rect& area) {
  const int zoom = currentZoom;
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
