#include <time.h>

#include <cstdio>

#include "capture/local_time.h"

std::string captureSecondStem(std::chrono::system_clock::time_point when) {
  const time_t seconds = std::chrono::system_clock::to_time_t(when);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stem[64];
  std::snprintf(stem, sizeof stem, "morqa-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stem;
}
