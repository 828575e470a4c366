/*
 * Opens at the smallest zoom, whatever the screen's scale.
 */
#include "viewer/window/screen_scale.h"

#include "viewer/window/window_zoom.h"

int zoomForScreenScale() { return smallestZoom; }
