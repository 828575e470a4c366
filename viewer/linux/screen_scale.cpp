/*
 * Answers the smallest zoom on Linux, without asking the screen.
 */
#include "viewer/screen_scale.h"

#include "viewer/window_zoom.h"

int zoomForScreenScale() { return smallestZoom; }
