// Putting a rectangle of the window surface on the screen, at once, at the cost of that rectangle.
// SDL_UpdateRect does that in SDL 1.2 itself. The SDL 1.2 compatibility layer over SDL 2 does not:
// it only notes a part of the window and shows the whole window a frame time later, from the
// event loop, and only a whole-window update shows at once, at the cost of the whole window. There
// the rectangle is copied straight into SDL 2's window surface and SDL 2 shows just that.
// One implementation per system: linux/screen_update.cpp, win32/screen_update.cpp.
#pragma once

#include "SDL.h"

// Main thread, with the surface unlocked. `area` lies within the window surface `surface`.
void showSurfaceArea(SDL_Surface* surface, const SDL_Rect& area);
