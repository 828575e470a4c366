#include "viewer/window/video_driver_choice.h"

#include <cstdlib>

#include "viewer/process/environment_default.h"

bool chooseVideoDriver() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((chosen && *chosen) || (wayland && *wayland)) return false;
  // No Wayland display: X11 is the only driver that can show the window.
  setEnvironmentDefault("SDL_VIDEODRIVER", "x11");
  return true;
}
