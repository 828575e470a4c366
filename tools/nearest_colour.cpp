#include "tools/nearest_colour.h"

#include <array>
#include <limits>

#include "stream/palette.h"

namespace {

struct Candidates {
  std::array<std::uint8_t, 256> codes{};
  int count = 0;
};

// Black once (as 0x00), then every code with a colour of its own, in code order so that
// ties go to the lower code.
constexpr Candidates buildCandidates() {
  Candidates c;
  c.codes[c.count++] = 0x00;
  for (int code = 0; code < 0xFF; ++code)
    if (FramePalette[code] != 0) c.codes[c.count++] = static_cast<std::uint8_t>(code);
  return c;
}

constexpr Candidates candidates = buildCandidates();

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

}  // namespace

std::uint8_t nearestCode(std::uint32_t rgb) {
  std::uint8_t best = 0x00;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < candidates.count; ++i) {
    const std::uint8_t code = candidates.codes[i];
    const std::uint32_t word = FramePalette[code];
    const int dr = channel(rgb, 16) - channel(word, 16);
    const int dg = channel(rgb, 8) - channel(word, 8);
    const int db = channel(rgb, 0) - channel(word, 0);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = code;
    }
  }
  return best;
}
