// The window's owner: its surface, its zoom, and the main thread's side of the hand-off. The
// picture arrives as colour codes; the main thread maps them, once per pixel shown, straight into
// the surface through a table of the surface's own pixel words (made with the surface), only
// inside the rectangle that changed (times the zoom), and has only that rectangle shown
// (viewer/window/screen_update.h). A zoom change sets the video mode again and draws the last
// picture at the new size; it returns what happened, for the program to tell.
//
// Text or marks drawn over the picture: an overlay painter is called after the picture is drawn
// into an area and before SDL shows it, and repaintPicture draws the picture again under an area
// the overlay leaves. The painter is given all it needs and calls nothing here. Main thread only.
#pragma once

#include <cstdint>

#include "SDL.h"
#include "viewer/window/captions.h"
#include "viewer/window/window_zoom.h"

// Sets the video mode for `zoom` (smallestZoom to largestZoom) and makes its surface the one drawn
// on; false, with SDL's error, on failure.
bool openWindow(int zoom);

int windowZoom();

// The desktop's size in pixels, before the first video mode; 0 when unknown, which sets no limit.
void noteScreenSize(int width, int height);
// The largest zoom whose window fits the desktop (smallestZoom when not even that does).
int largestFittingZoom();

// Steps the zoom by `step` within its range and the screen, resizes the window and shows the last
// picture at the new size at once. When the new size cannot be set the old one is set again;
// Failed when neither can.
ZoomChange changeWindowZoom(int step);

// Sets the caption if it changed and draws what changed in the picture; true when a frame reached
// the window.
bool presentHandedOffState();

// Draws the picture's own pixels again inside `area` (surface pixels; clipped to the surface),
// lets the overlay painter draw over it, and updates that area on the screen.
void repaintPicture(const SDL_Rect& area);

// Draws over the picture inside `area` (surface pixels, within the surface) of `surface`, `zoom`
// times the picture's size, locked where SDL requires it; pixels outside `area` are not shown until
// they are updated.
using OverlayPainter = void (*)(SDL_Surface& surface, const SDL_Rect& area, int zoom);

// Null for none.
void setOverlayPainter(OverlayPainter painter);

// Frames shown so far (0 before the first) and the caption shown.
std::uint64_t framesShown();
WindowCaption captionShown();
