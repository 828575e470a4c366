#include "bench/plain_read_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "bench/frame_flood.h"

namespace {

constexpr std::size_t readSize = 4096;
constexpr int idlePollMs = 50;

double threadProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

}  // namespace

PlainReadLoop measurePlainReadLoop(std::chrono::milliseconds warmUp, std::chrono::milliseconds span) {
  PseudoTerminal device;
  const int fd = open(device.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);

  // The reader takes its own processor time where the measured span starts and ends, as only a
  // thread can read its own.
  enum Phase { warming, measuring, done, stopping };
  std::atomic<int> phase{warming};
  double processorAtStart = 0, processorAtEnd = 0;
  std::uint64_t bytesAtStart = 0, bytesAtEnd = 0;
  std::thread reader([&] {
    std::uint8_t buffer[readSize];
    int seen = warming;
    std::uint64_t total = 0;
    while (seen != stopping) {
      if (const int now = phase.load(std::memory_order_acquire); now != seen) {
        if (now == measuring) {
          processorAtStart = threadProcessorSeconds();
          bytesAtStart = total;
        } else if (now == done) {
          processorAtEnd = threadProcessorSeconds();
          bytesAtEnd = total;
        }
        seen = now;
      }
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        total += static_cast<std::uint64_t>(got);
      } else {
        pollfd ready{fd, POLLIN, 0};
        poll(&ready, 1, idlePollMs);
      }
    }
  });
  PlainReadLoop result;
  {
    FrameFlood flood(device);
    std::this_thread::sleep_for(warmUp);
    phase.store(measuring, std::memory_order_release);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    phase.store(done, std::memory_order_release);
    const double elapsed = secondsOf(std::chrono::steady_clock::now() - start);
    // The reader notes the end at its next read, which a flood brings at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(idlePollMs * 2));
    phase.store(stopping, std::memory_order_release);
    reader.join();
    const double bytes = static_cast<double>(bytesAtEnd - bytesAtStart);
    result.bytesPerSecond = bytes / elapsed;
    if (bytes > 0) result.processorSecondsPerByte = (processorAtEnd - processorAtStart) / bytes;
  }
  close(fd);
  return result;
}
