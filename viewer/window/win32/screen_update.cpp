#include "viewer/window/screen_update.h"

// SDL 1.2's own update shows the rectangle at once.
void showSurfaceArea(SDL_Surface* surface, const SDL_Rect& area) {
  SDL_UpdateRect(surface, area.x, area.y, area.w, area.h);
}
