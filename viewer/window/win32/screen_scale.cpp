#include "viewer/window/screen_scale.h"

#include <windows.h>

#include <algorithm>

#include "viewer/window/window_zoom.h"

namespace {

// 100%: the scale every Windows size is given in.
constexpr int unscaledDpi = 96;

}  // namespace

int zoomForScreenScale() {
  // The whole screen's scale: the DPI aware manifest makes the system report it as it is.
  const HDC screen = GetDC(nullptr);
  if (!screen) return smallestZoom;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The nearest integer, halves rounded up: 150% opens at 2.
  const int zoom = (dpi + unscaledDpi / 2) / unscaledDpi;
  return std::clamp(zoom, smallestZoom, largestZoom);
}
