/*
 * Holds the current zoom and changes it by setting the video mode again, passing on the new
 * surface before the last picture is redrawn.
 */
#include "viewer/window_zoom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "stream/code_picture.h"
#include "viewer/window_presenter.h"

namespace {

int currentZoom = smallestZoom;

}  // namespace

SDL_Surface* openWindowSurface(int zoom) {
  SDL_Surface* surface = SDL_SetVideoMode(canvasWidth * zoom, canvasHeight * zoom, 32, SDL_SWSURFACE);
  if (surface) currentZoom = zoom;
  return surface;
}

int windowZoom() { return currentZoom; }

void changeWindowZoom(int step) {
  // A step past either end is clamped, so at a limit zoom equals currentZoom and the video mode
  // stays as it is.
  const int zoom = std::clamp(currentZoom + step, smallestZoom, largestZoom);
  if (zoom == currentZoom) return;
  SDL_Surface* surface = openWindowSurface(zoom);
  if (!surface) surface = openWindowSurface(currentZoom);
  if (!surface) {
    std::fprintf(stderr, "Unable to set X_ResolutionxY_Resolution video: %s\n", SDL_GetError());
    std::exit(1);
  }
  setWindowSurface(surface);
  showLastPictureAgain();
}
