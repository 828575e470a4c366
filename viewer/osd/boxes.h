// What on-screen text is made of: boxes, each an opaque rectangle with lines of text and filled
// rectangles on it, laid out in picture pixels (320 x 240) and drawn onto the window surface at
// the window's zoom, so that text grows with the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"

struct OsdRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const OsdRect&) const = default;
};

struct OsdFill {
  OsdRect area;
  std::uint32_t rgb = 0;  // 0xRRGGBB
  bool operator==(const OsdFill&) const = default;
};

struct OsdText {
  int x = 0, y = 0;  // the first glyph's top-left corner
  std::string text;
  std::uint32_t rgb = 0;
  bool operator==(const OsdText&) const = default;
};

struct OsdBox {
  OsdRect area;
  std::uint32_t background = 0;
  std::vector<OsdFill> fills;  // drawn after the background, before the text
  std::vector<OsdText> texts;
  bool operator==(const OsdBox&) const = default;
};

// Characters a line of text can hold across the whole picture, inside a box's padding.
inline constexpr int osdBoxPadding = 2;
inline constexpr int osdLineHeight = 16;
int osdColumnsAcross();

// A box at (x, y) just large enough for `lines`, one under the other.
OsdBox textBox(int x, int y, const std::vector<std::string>& lines, std::uint32_t textRgb, std::uint32_t background);

// `text` broken into lines of at most `columns` characters, at spaces where it can.
std::vector<std::string> wrapText(const std::string& text, int columns);

// Onto `surface`, a 32-bit surface `zoom` times the picture's size; the caller locks it if
// needed and updates the screen. Parts outside the picture are left out.
void drawBox(SDL_Surface& surface, const OsdBox& box, int zoom);
