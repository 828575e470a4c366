// The zooms the window can draw at, N from smallestZoom to largestZoom: what --zoom accepts and
// the keys + and - step through (viewer/window/window_zoom.h).
#pragma once

inline constexpr int smallestZoom = 1;
inline constexpr int largestZoom = 6;
