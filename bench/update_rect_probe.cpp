// Preloaded into the real program to see when a frame is on the screen: each SDL_UpdateRect, and
// each SDL_UpdateWindowSurfaceRects by which the program shows a rectangle through SDL 2 under the
// SDL 1.2 compatibility layer, is passed on to SDL, and when it has returned the time
// (CLOCK_MONOTONIC) and the words of the first two device pixels on the window surface are
// appended to the file named by MORQA_UPDATE_RECT_LOG. At a zoom the second device pixel starts
// one block (surface width / 320 words) in. The program itself is not changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SDL.h"

namespace {

using UpdateRect = void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32);

int logFd() {
  static const int fd = [] {
    const char* path = std::getenv("MORQA_UPDATE_RECT_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

void stamp(SDL_Surface* screen) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);

  unsigned first = 0, second = 0;
  if (screen && screen->pixels && screen->format->BytesPerPixel == 4) {
    first = static_cast<const Uint32*>(screen->pixels)[0];
    second = static_cast<const Uint32*>(screen->pixels)[screen->w / 320];
  }
  char line[80];
  const int length = std::snprintf(line, sizeof line, "%lld %u %u\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, first, second);
  if (logFd() >= 0) [[maybe_unused]]
    const ssize_t written = write(logFd(), line, static_cast<std::size_t>(length));
}

}  // namespace

extern "C" void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  static const auto real = reinterpret_cast<UpdateRect>(dlsym(RTLD_NEXT, "SDL_UpdateRect"));
  real(screen, x, y, w, h);
  stamp(screen);
}

namespace {

// SDL 2, loaded privately by the compatibility layer; only looked up here.
void* sdl2Call(const char* name) {
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
  return sdl2 ? dlsym(sdl2, name) : nullptr;
}

}  // namespace

// SDL 2's, with its own window and rectangle types, which only pass through here.
extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  using Update = int (*)(void*, const void*, int);
  static const auto real = reinterpret_cast<Update>(sdl2Call("SDL_UpdateWindowSurfaceRects"));
  const int result = real ? real(window, rects, count) : -1;
  stamp(SDL_GetVideoSurface());
  return result;
}
