// SDL 2 as another part of the process has loaded it: the SDL 1.2 compatibility layer under the
// viewer, or pygame under the benchmarks' Python reference. SDL 2's own header cannot be included
// next to SDL 1.2's, so the little of it that is used is mirrored here.
#pragma once

#include <dlfcn.h>

#include <cstdint>

// The head of SDL 2's SDL_Surface, whose layout SDL 2 keeps for all its versions.
struct Sdl2SurfaceHead {
  std::uint32_t flags;
  void* format;
  int w;
  int h;
  int pitch;
  void* pixels;
};

// The library already loaded, privately or not; null when it is not. Loads nothing.
inline void* loadedSdl2() { return dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL); }
