// Real files for the tests: a private folder, and pictures written into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/support/temp_folder.h"

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

// Writes a PNG through libpng. `format` is one of libpng's PNG_FORMAT_* values and `pixels`
// holds width*height pixels of that format.
void writePng(const std::string& path, int width, int height, std::uint32_t format,
              const std::vector<std::uint8_t>& pixels);
