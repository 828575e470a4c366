#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "viewer/window/linux/sdl2_window_surface.h"
#include "viewer/window/screen_update.h"

namespace {

struct Sdl2Rect {
  int x, y, w, h;
};

// SDL_PIXELFORMAT_RGB888: 32 bits a pixel, 0x00RRGGBB, as the 1.2 surface the viewer asks for.
constexpr std::uint32_t sdl2Rgb888 = 0x16161804;

using GetWindow = void* (*)();
using GetWindowSurface = Sdl2SurfaceHead* (*)(void*);
using GetWindowPixelFormat = std::uint32_t (*)(void*);
using UpdateWindowSurfaceRects = int (*)(void*, const Sdl2Rect*, int);

struct CompatibilityLayer {
  GetWindow getWindow = nullptr;
  GetWindowSurface getWindowSurface = nullptr;
  GetWindowPixelFormat getWindowPixelFormat = nullptr;
  UpdateWindowSurfaceRects updateWindowSurfaceRects = nullptr;
  bool present = false;  // the compatibility layer is the SDL 1.2 in use
  bool usable = false;   // and its SDL 2 calls were found
};

template <typename Function>
Function lookUp(void* library, const char* name) {
  // A wrapper loaded in front of SDL (a probe) is found first.
  if (void* found = dlsym(RTLD_DEFAULT, name)) return reinterpret_cast<Function>(found);
  return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

const CompatibilityLayer& compatibilityLayer() {
  static const CompatibilityLayer layer = [] {
    CompatibilityLayer found;
    found.getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow"));
    found.present = found.getWindow != nullptr;
    if (!found.present) return found;
    // Already loaded by the compatibility layer, privately: this only finds it.
    void* sdl2 = loadedSdl2();
    found.getWindowSurface = lookUp<GetWindowSurface>(sdl2, "SDL_GetWindowSurface");
    found.getWindowPixelFormat = lookUp<GetWindowPixelFormat>(sdl2, "SDL_GetWindowPixelFormat");
    found.updateWindowSurfaceRects = lookUp<UpdateWindowSurfaceRects>(sdl2, "SDL_UpdateWindowSurfaceRects");
    found.usable = found.getWindowSurface && found.getWindowPixelFormat && found.updateWindowSurfaceRects;
    return found;
  }();
  return layer;
}

bool isPlainRgb(const SDL_Surface& surface) {
  const SDL_PixelFormat& format = *surface.format;
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0x00FF00 && format.Bmask == 0x0000FF;
}

// False when SDL 2's window surface is not a plain copy of this one (another size, as with the
// layer's own scaling, or another layout).
bool copyToSdl2Window(const CompatibilityLayer& layer, SDL_Surface* surface, const SDL_Rect& area) {
  void* window = layer.getWindow();
  if (!window || !isPlainRgb(*surface) || layer.getWindowPixelFormat(window) != sdl2Rgb888) return false;
  Sdl2SurfaceHead* target = layer.getWindowSurface(window);
  if (!target || !target->pixels || target->w != surface->w || target->h != surface->h) return false;
  const std::size_t rowBytes = std::size_t{area.w} * 4;
  const auto* from = static_cast<const std::uint8_t*>(surface->pixels) + area.y * surface->pitch + area.x * 4;
  auto* to = static_cast<std::uint8_t*>(target->pixels) + area.y * target->pitch + area.x * 4;
  for (int row = 0; row < area.h; ++row, from += surface->pitch, to += target->pitch) std::memcpy(to, from, rowBytes);
  const Sdl2Rect shown{area.x, area.y, area.w, area.h};
  return layer.updateWindowSurfaceRects(window, &shown, 1) == 0;
}

}  // namespace

void showSurfaceArea(SDL_Surface* surface, const SDL_Rect& area) {
  const CompatibilityLayer& layer = compatibilityLayer();
  if (!layer.present) {
    SDL_UpdateRect(surface, area.x, area.y, area.w, area.h);
    return;
  }
  if (layer.usable && copyToSdl2Window(layer, surface, area)) return;
  // Only the whole window is shown at once by the layer itself.
  SDL_UpdateRect(surface, 0, 0, 0, 0);
}
