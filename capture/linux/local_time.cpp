/*
 * Converts through localtime_r, which fills the caller's own struct, not shared storage.
 */
#include <time.h>

#include "capture/local_time.h"

std::tm localTimeOf(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}
