#include "viewer/window_presenter.h"

#include <cstring>

#include "viewer/window_handoff.h"

SDL_Surface* screenSurface = nullptr;

namespace {

std::uint64_t shownFrameSerial = 0;
std::uint64_t shownCaptionSerial = 0;

bool copyToSurface(const FrameCanvas& canvas) {
  const bool mustLock = SDL_MUSTLOCK(screenSurface);
  if (mustLock && SDL_LockSurface(screenSurface) < 0) return false;
  auto* target = static_cast<std::uint8_t*>(screenSurface->pixels);
  for (int y = 0; y < canvasHeight; ++y)
    std::memcpy(target + y * screenSurface->pitch, canvas.pixels + y * canvasWidth, canvasWidth * sizeof(std::uint32_t));
  if (mustLock) SDL_UnlockSurface(screenSurface);
  return true;
}

}  // namespace

bool presentHandedOffState() {
  const WindowState* state = takeHandedOffState();
  if (!state) return false;
  if (state->captionSerial != shownCaptionSerial) {
    shownCaptionSerial = state->captionSerial;
    SDL_WM_SetCaption(captionText(state->caption), nullptr);
  }
  if (state->frameSerial == shownFrameSerial) return false;
  shownFrameSerial = state->frameSerial;
  // A surface that cannot be locked skips the frame: nothing drawn, nothing updated.
  if (!copyToSurface(state->canvas)) return false;
  // The whole window, whatever the frame's size.
  SDL_UpdateRect(screenSurface, 0, 0, canvasWidth, canvasHeight);
  return true;
}
