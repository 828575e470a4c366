// A picture of colour codes as a PNG file's bytes: an indexed PNG whose palette is the device's,
// so every pixel keeps its exact colour. Pictures of colours outside the palette (a screen
// check's difference) are written as plain RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty, with `error` set, when libpng fails.
std::vector<std::uint8_t> encodePng(const std::uint8_t* codes, int width, int height, std::string& error);

// `rgb`: three bytes a pixel, row-major.
std::vector<std::uint8_t> encodeRgbPng(const std::uint8_t* rgb, int width, int height, std::string& error);
