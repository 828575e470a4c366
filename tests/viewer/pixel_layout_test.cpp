/*
 * Checks paletteForLayout against one-pixel SDL surfaces: a window with plain RGB masks gets
 * FramePalette unchanged, and other masks get words that decode back to the same colours.
 */
#include <gtest/gtest.h>

#include "viewer/window/pixel_layout.h"

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Null when SDL cannot make the surface, so each test asserts on it before reading its format.
Surface surfaceWithMasks(Uint32 red, Uint32 green, Uint32 blue, Uint32 alpha) {
  return Surface(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, red, green, blue, alpha));
}

TEST(PixelLayoutTest, PlainRgbWindowUsesThePaletteWordsAsTheyAre) {
  const Surface surface = surfaceWithMasks(0xFF0000, 0x00FF00, 0x0000FF, 0);
  ASSERT_TRUE(surface) << SDL_GetError();
  EXPECT_EQ(paletteForLayout(*surface->format), FramePalette);
}

TEST(PixelLayoutTest, OtherLayoutsGetEveryColourMovedToTheirChannels) {
  struct Layout {
    Uint32 red, green, blue, alpha;
  };
  // Red and blue swapped, then alpha in the low byte: 0x123456 should become 0x563412 and
  // 0x123456FF.
  for (const Layout layout :
       {Layout{0x0000FF, 0x00FF00, 0xFF0000, 0}, Layout{0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}}) {
    const Surface surface = surfaceWithMasks(layout.red, layout.green, layout.blue, layout.alpha);
    ASSERT_TRUE(surface) << SDL_GetError();
    const PaletteWords mapped = paletteForLayout(*surface->format);
    for (int code = 0; code < 256; ++code) {
      Uint8 r, g, b;
      // Every mask is eight bits wide, so decoding loses nothing and the rebuilt 0xRRGGBB word can
      // be compared exactly.
      SDL_GetRGB(mapped[code], surface->format, &r, &g, &b);
      const std::uint32_t word = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
      ASSERT_EQ(word, FramePalette[code]) << "code " << code << " in layout with red mask " << std::hex << layout.red;
      if (layout.alpha) {
        EXPECT_EQ(mapped[code] & layout.alpha, layout.alpha) << "pixels must be opaque";
      }
    }
  }
}

}  // namespace
