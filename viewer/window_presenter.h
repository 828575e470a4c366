// The window surface and the main thread's side of the hand-off: showing the newest handed-off
// window state on it.
#pragma once

#include "SDL.h"

// The window surface from SDL_SetVideoMode, kept for the life of the process; a zoom change sets
// the video mode again and puts the new surface here. Its size is the canvas's times the zoom.
extern SDL_Surface* screenSurface;

// Main thread. Sets the caption if it changed and shows the picture if a frame finished since the
// last call; true when a frame reached the window.
bool presentHandedOffState();

// Main thread. Draws the picture last taken from the hand-off (black before the first) onto the
// whole surface again, for a surface that has just been made.
void showLastPictureAgain();
