// The palette in the window's own pixel layout.
#pragma once

#include "SDL.h"
#include "stream/palette.h"

// FramePalette itself for a 32-bit 0x00RRGGBB surface; otherwise each of its 256 colours mapped
// through the surface's format, once, so that drawing stays one look-up per pixel.
PaletteWords paletteForLayout(const SDL_PixelFormat& format);
