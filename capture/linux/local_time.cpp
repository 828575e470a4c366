#include <time.h>

#include <cstdio>

#include "capture/local_time.h"

std::string captureStem(std::chrono::system_clock::time_point when) {
  const auto sinceEpoch = when.time_since_epoch();
  const time_t seconds = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
  struct tm local {};
  localtime_r(&seconds, &local);
  char stem[64];
  std::snprintf(stem, sizeof stem, "morqa-%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return stem;
}
