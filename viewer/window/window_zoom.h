// The window at an integer zoom: N x 320 by N x 240 pixels, every device pixel an N x N block of
// its exact colour. The picture and the frames stay 320 by 240; only the drawing onto the window
// surface grows. Main thread only: it is the one that calls SDL.
#pragma once

#include "SDL.h"

inline constexpr int smallestZoom = 1;
inline constexpr int largestZoom = 6;

// Sets the video mode for `zoom` (smallestZoom to largestZoom); null, with SDL's error, on failure.
SDL_Surface* openWindowSurface(int zoom);

int windowZoom();

// The desktop's size in pixels, before the first video mode; 0 when unknown, which sets no limit.
void noteScreenSize(int width, int height);
// The largest zoom whose window fits the desktop (smallestZoom when not even that does).
int largestFittingZoom();

// Steps the zoom by `step` within its range and the screen (saying so on screen at the top), resizes the window and
// shows the last picture at the new size at once. When the new size cannot be set the old one is set again; when
// neither can, the program ends with one line on standard error and status 1.
void changeWindowZoom(int step);
