// The window surface and the main thread's side of the hand-off: showing the newest handed-off
// window state on it.
#pragma once

#include <cstdint>

#include "SDL.h"
#include "viewer/captions.h"

// The window surface from SDL_SetVideoMode, kept for the life of the process; a zoom change sets
// the video mode again and puts the new surface here. Its size is the canvas's times the zoom.
extern SDL_Surface* screenSurface;

// Main thread. Sets the caption if it changed and shows the picture if a frame finished since the
// last call; true when a frame reached the window.
bool presentHandedOffState();

// Main thread. Draws the picture last taken from the hand-off (black before the first) onto the
// whole surface again, for a surface that has just been made.
void showLastPictureAgain();

// Main thread. Frames shown so far (0 before the first) and the caption shown.
std::uint64_t framesShown();
WindowCaption captionShown();

// Main thread. Draws the picture back onto the surface under a rectangle in picture pixels (the
// window's at zoom 1), clipped to the picture, without updating the screen.
void repaintPictureUnder(int x, int y, int width, int height);
