// Netpbm colour images: binary (P6) and plain-text (P3), any maxval from 1 to 65535.
#pragma once

#include <cstdint>
#include <span>

#include "tools/rgb_image.h"

// `bytes` is the whole file. Samples are rescaled to 0..255. Bytes after the first image
// are ignored.
ImageResult parsePpm(std::span<const std::uint8_t> bytes);
