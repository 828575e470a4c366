// The SDL_UpdateRect probe's twin for the Python reference viewer, which pygame shows through
// SDL 2's SDL_UpdateWindowSurface: preloaded into it, it passes each call on and then appends
// the time (CLOCK_MONOTONIC) and the words of the window's first two pixels to the file named by
// MORQA_UPDATE_RECT_LOG, in the same lines. It links no SDL: SDL 1.2's names would shadow SDL 2's
// in that process.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "viewer/window/linux/sdl2_window_surface.h"

namespace {

void* sdl2Call(const char* name) {
  void* sdl2 = loadedSdl2();
  return sdl2 ? dlsym(sdl2, name) : nullptr;
}

int logFd() {
  static const int fd = [] {
    const char* path = std::getenv("MORQA_UPDATE_RECT_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(void* window) {
  using Update = int (*)(void*);
  using GetSurface = Sdl2SurfaceHead* (*)(void*);
  static const auto real = reinterpret_cast<Update>(sdl2Call("SDL_UpdateWindowSurface"));
  static const auto getSurface = reinterpret_cast<GetSurface>(sdl2Call("SDL_GetWindowSurface"));
  const int result = real ? real(window) : -1;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned first = 0, second = 0;
  // pygame's window is 320 pixels wide at 32 bits a pixel.
  if (const Sdl2SurfaceHead* surface = getSurface ? getSurface(window) : nullptr; surface && surface->pixels) {
    first = static_cast<const std::uint32_t*>(surface->pixels)[0];
    second = static_cast<const std::uint32_t*>(surface->pixels)[surface->w / 320];
  }
  char line[80];
  const int length = std::snprintf(line, sizeof line, "%lld %u %u\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, first, second);
  if (logFd() >= 0) [[maybe_unused]]
    const ssize_t written = write(logFd(), line, static_cast<std::size_t>(length));
  return result;
}
