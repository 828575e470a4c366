/*
 * Gives the palette as words ready to store in the window surface.
 */
#include "viewer/window/pixel_layout.h"

namespace {

// An alpha mask rules the layout out, as SDL_MapRGB would set those bits too.
bool isPlainRgb(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0x00FF00 &&
         format.Bmask == 0x0000FF && format.Amask == 0;
}

}  // namespace

PaletteWords paletteForLayout(const SDL_PixelFormat& format) {
  if (isPlainRgb(format)) return FramePalette;
  PaletteWords mapped{};
  // SDL_MapRGB takes a non-const format in SDL 1.2.
  SDL_PixelFormat* surfaceFormat = const_cast<SDL_PixelFormat*>(&format);
  for (std::size_t code = 0; code < mapped.size(); ++code) {
    const std::uint32_t word = FramePalette[code];
    // A word 0x00FF8000 goes in as red 255, green 128, blue 0.
    mapped[code] = SDL_MapRGB(surfaceFormat, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
  }
  return mapped;
}
