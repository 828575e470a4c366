// The zoom a window opens at when the user gave no --zoom: on a screen scaled above 100% the
// integer zoom nearest the scale (200% gives 2), so that the window has the size users expect and,
// drawn by the program itself at that size, stays sharp. Only Windows scales this way (its
// manifest tells it the program is DPI aware); elsewhere it is 1.
#pragma once

int zoomForScreenScale();
