// Numbers as the program's lines write them: a printf-formatted figure, and a byte count rounded
// to decimal kilobytes or megabytes (1 kB = 1000 bytes) once it is long enough to need it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A rate: one decimal from 1 up ("3.5"), two significant figures below ("0.15", a frame every 6.7 s),
// so that a slow line shows neither 0.1 for 0.15 nor 0.0 for a rate that is not nothing.
inline std::string rateFigure(double value) {
  if (value >= 1 || value < 0.0001) return formatted("%.1f", value);
  return formatted("%#.2g", value);
}

inline constexpr double bytesPerKilobyte = 1000;
inline constexpr double bytesPerMegabyte = 1000 * 1000;

// "3.2 MB", "76.8 kB"; empty below a kilobyte.
inline std::string roundedSize(std::uint64_t bytes) {
  if (bytes >= bytesPerMegabyte) return formatted("%.1f MB", static_cast<double>(bytes) / bytesPerMegabyte);
  if (bytes >= bytesPerKilobyte) return formatted("%.1f kB", static_cast<double>(bytes) / bytesPerKilobyte);
  return "";
}

// "1,234,567": a count with its thousands set apart, as the screen check's lines give pixels.
inline std::string groupedThousands(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}
