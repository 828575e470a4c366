// A line's speed as the kernel holds it, read with termios2 (TCGETS2), which gives any rate as a
// number of baud, B-constant or not. Its header cannot sit beside <termios.h>, hence a file apart.
#pragma once

#include <cstdint>
#include <optional>

struct LineSpeed {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
};

// Nothing when the descriptor is no terminal.
std::optional<LineSpeed> lineSpeedOf(int fd);
