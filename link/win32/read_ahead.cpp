// The read-ahead block's cursor: filled by one system read, emptied by the worker's reads.
#include "link/win32/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace linkos {

void ReadAhead::startInto(std::uint8_t* buffer, std::uint32_t capacity) {
  next = 0;
  end = 0;
  target = buffer;
  targetCapacity = capacity;
}

std::uint32_t ReadAhead::finish(std::uint32_t moved) {
  std::uint8_t* buffer = target;
  target = nullptr;
  end = std::min(moved, readAheadCapacity);
  return take(buffer, targetCapacity);
}

void ReadAhead::abandon() {
  target = nullptr;
  next = 0;
  end = 0;
}

std::uint32_t ReadAhead::take(std::uint8_t* buffer, std::uint32_t capacity) {
  const std::uint32_t count = std::min(capacity, waiting());
  if (count > 0) std::memcpy(buffer, bytes.get() + next, count);
  next += count;
  return count;
}

}  // namespace linkos
