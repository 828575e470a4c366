// The window surface and the main thread's side of the hand-off. The picture arrives as colour
// codes; the main thread maps them, once per pixel shown, straight into the surface through a
// table of the surface's own pixel words (made with the surface), only inside the rectangle that
// changed (times the zoom), and has only that rectangle shown (viewer/window/screen_update.h).
//
// Text or marks drawn over the picture: an overlay painter is called after the picture is drawn
// into an area and before SDL shows it, and repaintPicture draws the picture again under an area
// the overlay leaves.
#pragma once

#include <cstdint>

#include "SDL.h"
#include "viewer/window/captions.h"

// The window surface from SDL_SetVideoMode, kept for the life of the process; a zoom change sets
// the video mode again and puts the new surface here. Its size is the picture's times the zoom.
extern SDL_Surface* screenSurface;

// Main thread. Makes `surface` the one drawn on, with its table of pixel words.
void setWindowSurface(SDL_Surface* surface);

// Main thread. Sets the caption if it changed and draws what changed in the picture; true when a
// frame reached the window.
bool presentHandedOffState();

// Main thread. Draws the picture last taken from the hand-off (black before the first) onto the
// whole surface again, for a surface that has just been made.
void showLastPictureAgain();

// Main thread. Draws the picture's own pixels again inside `area` (surface pixels; clipped to the
// surface), lets the overlay painter draw over it, and updates that area on the screen.
void repaintPicture(const SDL_Rect& area);

// Draws over the picture inside `area` (surface pixels, within the surface), with the surface
// locked where SDL requires it; pixels outside `area` are not shown until they are updated.
using OverlayPainter = void (*)(SDL_Surface* surface, const SDL_Rect& area);

// Main thread; null for none.
void setOverlayPainter(OverlayPainter painter);

// Main thread. Frames shown so far (0 before the first) and the caption shown.
std::uint64_t framesShown();
WindowCaption captionShown();
