#include "capture/local_time.h"

#include <cstdio>

std::string captureStem(std::chrono::system_clock::time_point when) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "-%03d", static_cast<int>(millis));
  return captureSecondStem(when) + suffix;
}
