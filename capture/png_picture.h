// A picture of colour codes as a PNG file's bytes: an indexed PNG whose palette is the device's,
// so every pixel keeps its exact colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty, with `error` set, when libpng fails.
std::vector<std::uint8_t> encodePng(const std::uint8_t* codes, int width, int height, std::string& error);
