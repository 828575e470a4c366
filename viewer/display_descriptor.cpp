/*
 * Returns the X11 connection's descriptor, or -1 when SDL runs on another driver or without a
 * window.
 */
#include "viewer/display_descriptor.h"

#include "SDL.h"
#include "SDL_syswm.h"

int displayDescriptor() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}
