// Checks a received colour chart frame byte by byte against what the chart promises.
#pragma once

#include <cstdint>
#include <span>

// The whole frame as it came off the line: a 320x240 header, the cell at row r, column c
// holding code r*16+c (0x00 for the 0xFF cell) in 20x15 pixels, and the end byte.
void expectChartOnWire(std::span<const std::uint8_t> wire);
