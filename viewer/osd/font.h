// The window's text font: the printable ASCII characters of a Terminus console font, 8 x 16
// pixels each, turned into this array at build time by font_from_psf.py (so that no font file
// is needed at run time on any system). Row r of a glyph is one byte, its highest bit the leftmost
// pixel.
#pragma once

#include <cstdint>

inline constexpr int osdGlyphWidth = 8;
inline constexpr int osdGlyphHeight = 16;
inline constexpr char osdFirstGlyph = ' ';
inline constexpr char osdLastGlyph = '~';
inline constexpr int osdGlyphCount = osdLastGlyph - osdFirstGlyph + 1;

extern const std::uint8_t osdGlyphRows[osdGlyphCount][osdGlyphHeight];

// The glyph's rows; any character outside the font is drawn as '?'.
inline const std::uint8_t* osdGlyph(char c) {
  if (c < osdFirstGlyph || c > osdLastGlyph) c = '?';
  return osdGlyphRows[c - osdFirstGlyph];
}
