// Loads a picture named on the command line, telling PNG from PPM by its first bytes.
#pragma once

#include <string>

#include "tools/rgb_image.h"

// Only regular files are opened, so a mistyped device or FIFO path is refused instead of
// being read from or blocking.
ImageResult loadImageFile(const std::string& path);
