// One line of the benchmark table, on standard output, for run-benchmarks.sh to collect: the row,
// the figure, the limit measured in the same run, their ratio, the target and whether it is met.
// Everything else the programs say goes to standard error.
#pragma once

#include <cstdio>
#include <string>

inline std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// met: "yes", "NO", or "-" for a row that has no target of its own.
inline void printRow(const std::string& row, const std::string& figure, const std::string& limit,
                     const std::string& ratio, const std::string& target, const std::string& met) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", row.c_str(), figure.c_str(), limit.c_str(), ratio.c_str(),
              target.c_str(), met.c_str());
  std::fflush(stdout);
}

inline std::string verdict(bool met) { return met ? "yes" : "NO"; }
