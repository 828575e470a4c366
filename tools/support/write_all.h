// Writing as the device, into the master of a pseudo-terminal, for the tests and the benchmarks
// that play the device. The master is non-blocking, so that a writer waiting for room on a full
// line can give up or be stopped.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Writes all `size` bytes to `fd`, waiting whenever the line is full. False when the descriptor
// fails, when no room comes for `patience` at a time, when the line is full and nobody holds the
// other end (it is never going to drain), or when `stop` is set; what was written stays written.
inline bool writeAll(int fd, const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience,
                     const std::atomic<bool>* stop = nullptr) {
  // How often a writer waiting for room looks at `stop`.
  constexpr std::chrono::milliseconds stopCheck{50};
  while (size > 0) {
    for (std::chrono::milliseconds waited{0};;) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
      if (waited >= patience) return false;
      const std::chrono::milliseconds slice = stop != nullptr ? std::min(stopCheck, patience - waited) : patience;
      pollfd entry{fd, POLLOUT, 0};
      const int ready = poll(&entry, 1, static_cast<int>(slice.count()));
      if (ready > 0) {
        if ((entry.revents & POLLOUT) != 0) break;
        return false;
      }
      if (ready < 0 && errno != EINTR) return false;
      waited += slice;
    }
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
