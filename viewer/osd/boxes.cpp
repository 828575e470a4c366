/*
 * Lays text out in picture pixels and paints it on a surface. textBox and wrapText do the layout
 * without touching a surface; drawBox then paints a finished box, with drawText turning each set
 * glyph bit into a one-pixel area. All painting goes through fill, the one place that clips to the
 * picture and applies the zoom.
 */
#include "viewer/osd/boxes.h"

#include <algorithm>

#include "stream/code_picture.h"
#include "viewer/osd/font.h"

namespace {

// `area` in picture pixels, clipped to the picture, filled at `zoom`.
void fill(SDL_Surface& surface, OsdRect area, std::uint32_t word, int zoom) {
  // Clipped before zooming: an area at x = -3 with w = 10 fills columns 0 to 6.
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min(area.x + area.w, canvasWidth), bottom = std::min(area.y + area.h, canvasHeight);
  if (left >= right || top >= bottom) return;
  auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
  for (int y = top * zoom; y < bottom * zoom; ++y) {
    // pitch counts bytes and may exceed the drawn width, so the row is found in bytes before the
    // pointer is taken as 32-bit words.
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * surface.pitch);
    std::fill(row + left * zoom, row + right * zoom, word);
  }
}

std::uint32_t wordFor(const SDL_Surface& surface, std::uint32_t rgb) {
  return SDL_MapRGB(surface.format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                    static_cast<Uint8>(rgb));
}

void drawText(SDL_Surface& surface, const OsdText& text, int zoom) {
  const std::uint32_t word = wordFor(surface, text.rgb);
  int x = text.x;
  for (const char c : text.text) {
    const std::uint8_t* rows = osdGlyph(c);
    for (int row = 0; row < osdGlyphHeight; ++row)
      for (int column = 0; column < osdGlyphWidth; ++column)
        if (rows[row] & (0x80 >> column)) fill(surface, {x + column, text.y + row, 1, 1}, word, zoom);
    x += osdGlyphWidth;
  }
}

}  // namespace

int osdColumnsAcross() { return (canvasWidth - 2 * osdBoxPadding) / osdGlyphWidth; }

OsdBox textBox(int x, int y, const std::vector<std::string>& lines, std::uint32_t textRgb, std::uint32_t background) {
  OsdBox box;
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  box.area = {x, y, static_cast<int>(widest) * osdGlyphWidth + 2 * osdBoxPadding,
              static_cast<int>(lines.size()) * osdLineHeight + 2 * osdBoxPadding};
  box.background = background;
  for (std::size_t i = 0; i < lines.size(); ++i)
    box.texts.push_back(
        {x + osdBoxPadding, y + osdBoxPadding + static_cast<int>(i) * osdLineHeight, lines[i], textRgb});
  return box;
}

std::vector<std::string> wrapText(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::string rest = text;
  // At least 1, since a cut of 0 would take nothing off a word and the loop would not end.
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  while (rest.size() > width) {
    // The search includes position width, so a word that just fits stays whole: "abcd efg" at 4
    // columns is cut at 4, giving "abcd" and "efg".
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
  // Runs for empty text too, which gives one empty line.
  lines.push_back(rest);
  return lines;
}

void drawBox(SDL_Surface& surface, const OsdBox& box, int zoom) {
  fill(surface, box.area, wordFor(surface, box.background), zoom);
  for (const OsdFill& part : box.fills) fill(surface, part.area, wordFor(surface, part.rgb), zoom);
  for (const OsdText& text : box.texts) drawText(surface, text, zoom);
}
