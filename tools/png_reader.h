// PNG images of any colour type, through libpng.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "tools/rgb_image.h"

// Whether these first bytes of a file are the PNG signature.
bool hasPngSignature(std::span<const std::uint8_t> firstBytes);

// Reads from the start of `file`. Transparent parts come out composited onto black, the
// viewer's background.
ImageResult readPng(std::FILE* file);
