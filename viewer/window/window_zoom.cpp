/*
 * Steps the window's zoom between smallestZoom and the largest zoom the desktop allows.
 * noteScreenSize sets that upper limit; changeWindowZoom sets the video mode again, hands over the
 * new surface and has the last picture redrawn on it.
 */
#include "viewer/window/window_zoom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <string>

#include "stream/code_picture.h"
#include "viewer/osd/message_log.h"
#include "viewer/window/window_presenter.h"

namespace {

int currentZoom = smallestZoom;
int fittingZoom = largestZoom;

}  // namespace

SDL_Surface* openWindowSurface(int zoom) {
  SDL_Surface* surface = SDL_SetVideoMode(canvasWidth * zoom, canvasHeight * zoom, 32, SDL_SWSURFACE);
  if (surface) currentZoom = zoom;
  return surface;
}

int windowZoom() { return currentZoom; }

void noteScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // The tighter dimension decides: at 320 by 240, a 1366 by 768 desktop gives min(4, 3) = 3 before
  // the clamp.
  fittingZoom = std::clamp(std::min(width / canvasWidth, height / canvasHeight), smallestZoom, largestZoom);
}

int largestFittingZoom() { return fittingZoom; }

void changeWindowZoom(int step) {
  if (step > 0 && currentZoom + step > fittingZoom) {
    logMessage("Zoom " + std::to_string(currentZoom) +
               (fittingZoom < largestZoom ? " is the largest that fits the screen" : " is the largest"));
  }
  const int zoom = std::clamp(currentZoom + step, smallestZoom, fittingZoom);
  if (zoom == currentZoom) return;
  SDL_Surface* surface = openWindowSurface(zoom);
  // A failed call leaves currentZoom alone, so this asks for the old size again.
  if (!surface) surface = openWindowSurface(currentZoom);
  if (!surface) {
    std::fprintf(stderr, "Unable to set X_ResolutionxY_Resolution video: %s\n", SDL_GetError());
    std::exit(1);
  }
  setWindowSurface(surface);
  showLastPictureAgain();
}
