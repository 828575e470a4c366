#include <time.h>

#include "capture/local_time.h"

std::tm localTimeOf(std::time_t seconds) {
  // The C runtime's thread-safe form takes its arguments the other way round from localtime_r.
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}
