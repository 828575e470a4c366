// Picks the palette code that shows an sRGB colour most faithfully.
#pragma once

#include <cstdint>

// `rgb` is 0x00RRGGBB. The result is 0x00 for black (the palette has many black codes, all
// alike) or one of the non-black codes; never 0xFF, which on the line ends a frame.
std::uint8_t nearestCode(std::uint32_t rgb);
