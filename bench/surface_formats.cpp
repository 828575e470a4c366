// What SDL_UpdateRect costs for each kind of window surface the SDL layer in use can give, under
// the same settings as the viewer (software renderer, no framebuffer acceleration): the whole
// 320 x 240 window and a 16 x 16 rectangle, the median of many calls. It prints the surface's
// pixel layout with each, so that the cheapest one can be chosen; not a table row.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SDL.h"

namespace {

double medianMicros(SDL_Surface* surface, int width, int height) {
  std::vector<double> micros;
  for (int i = 0; i < 301; ++i) {
    const auto start = std::chrono::steady_clock::now();
    SDL_UpdateRect(surface, 0, 0, width, height);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(micros.begin(), micros.begin() + 150, micros.end());
  return micros[150];
}

}  // namespace

int main() {
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "Unable to init SDL: %s\n", SDL_GetError());
    return 1;
  }
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  std::printf("display: %d bits a pixel, masks %08X %08X %08X\n", info->vfmt->BitsPerPixel, info->vfmt->Rmask,
              info->vfmt->Gmask, info->vfmt->Bmask);
  struct Mode {
    int bits;
    Uint32 flags;
    const char* name;
  };
  for (const Mode mode : {Mode{32, SDL_SWSURFACE, "32 SWSURFACE"}, Mode{32, SDL_HWSURFACE, "32 HWSURFACE"},
                          Mode{24, SDL_SWSURFACE, "24 SWSURFACE"}, Mode{16, SDL_SWSURFACE, "16 SWSURFACE"},
                          Mode{0, SDL_SWSURFACE | SDL_ANYFORMAT, "0 ANYFORMAT"}}) {
    SDL_Surface* surface = SDL_SetVideoMode(320, 240, mode.bits, mode.flags);
    if (!surface) {
      std::printf("%-14s not available: %s\n", mode.name, SDL_GetError());
      continue;
    }
    const SDL_PixelFormat& format = *surface->format;
    std::printf("%-14s %2d bits, masks %08X %08X %08X %08X, flags %08X: whole window %7.1f us, 16 x 16 %7.1f us\n",
                mode.name, format.BitsPerPixel, format.Rmask, format.Gmask, format.Bmask, format.Amask, surface->flags,
                medianMicros(surface, 320, 240), medianMicros(surface, 16, 16));
  }
  SDL_Quit();
  return 0;
}
