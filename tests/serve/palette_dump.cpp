// Prints the program's palette, one RRGGBB line per colour code, for the web view's tests.
#include <cstdio>

#include "stream/palette.h"

int main() {
  for (const std::uint32_t colour : FramePalette) std::printf("%06X\n", static_cast<unsigned>(colour));
  return 0;
}
