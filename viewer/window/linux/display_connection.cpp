/*
 * Asks SDL for its X11 display, then gives out that connection's descriptor or hooks its loss.
 */
#include "viewer/window/display_connection.h"

#include <unistd.h>

#include "SDL.h"
#include "SDL_syswm.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* x11Display() {
  SDL_SysWMinfo info;
  // SDL_GetWMInfo reads this version, so it has to be filled in first.
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
  return nullptr;
}

int displayLost(Display*) {
  static constexpr char message[] = "Lost the connection to the display (was the X server stopped?)\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  // Xlib ends the process through exit() if this handler returns, so it must not.
  _exit(1);
}
#endif

}  // namespace

int displayDescriptor() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* display = x11Display()) return ConnectionNumber(display);
#endif
  return -1;
}

void endProcessWhenDisplayIsLost() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11Display()) XSetIOErrorHandler(displayLost);
#endif
}
