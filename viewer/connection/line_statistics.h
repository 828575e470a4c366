// The one line that sums up a connection for a user: frames (and how many were not whole: fewer
// codes than their header said, the sign of a bad cable), bytes, time and the rates, for example
// "COM1: 42 frames, 0 not whole, 3204567 bytes (3.2 MB) in 12.0 s (3.5 frames/s, 267 kB/s at
// 921600 baud)".
// Sizes and rates are in decimal units (1 kB = 1000 bytes).
#pragma once

#include <cstdint>
#include <string>

#include "stream/line_counts.h"

// No newline at the end. Rates are 0 when no time has passed.
std::string lineStatisticsText(const std::string& portName, const LineTotals& totals, double seconds,
                               std::uint32_t baudRate);
