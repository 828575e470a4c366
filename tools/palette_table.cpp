// morqa-palette-table: prints the palette as the 16x16 Markdown table docs/protocol.md shows
// between its palette markers, from the program's own palette, so the document is regenerated
// rather than typed: build/tools/morqa-palette-table, then paste its output there.
#include <cstdio>

#include "stream/palette.h"

int main() {
  std::printf("| high \\ low |");
  for (int low = 0; low < 16; ++low) std::printf(" _%X |", low);
  std::printf("\n|---|");
  for (int low = 0; low < 16; ++low) std::printf("---|");
  std::printf("\n");
  for (int high = 0; high < 16; ++high) {
    std::printf("| %X_ |", high);
    for (int low = 0; low < 16; ++low) {
      const int code = high * 16 + low;
      std::printf(" %02X %06X |", code, static_cast<unsigned>(FramePalette[code]));
    }
    std::printf("\n");
  }
  return 0;
}
