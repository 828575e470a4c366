/*
 * Turns a time point into a file name stem; the millisecond form extends the second form.
 */
#include "capture/local_time.h"

#include <cstdio>

std::string captureSecondStem(std::chrono::system_clock::time_point when) {
  const std::tm local = localTimeOf(std::chrono::system_clock::to_time_t(when));
  char stem[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as 202401.
  std::snprintf(stem, sizeof stem, "morqa-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stem;
}

std::string captureStem(std::chrono::system_clock::time_point when) {
  // Keeps only the part below a second: 1234567 ms gives -567.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "-%03d", static_cast<int>(millis));
  return captureSecondStem(when) + suffix;
}
