/*
 * Measures what reading a flooded pseudo-terminal costs by running one reader thread against a
 * frame flood. The calling thread keeps time and moves a shared phase from warming through
 * measuring and done to stopping; the reader notices each change between reads and records its own
 * counters there. The results are differences between those two records, worked out after the
 * reader has been joined.
 */
#include "bench/plain_read_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench/frame_flood.h"

namespace {

// Bounds each wait in poll(), so that a reader on a quiet line still gets back to checking the
// phase.
constexpr int idlePollMs = 50;

struct Usage {
  double processorSeconds = 0;
  double taskSwitches = 0;
};

// RUSAGE_THREAD covers the calling thread alone, so the reader has to call this itself. Processor
// time is user plus system, and switches count both voluntary and involuntary ones.
Usage threadUsage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

void spinUntilReadable(int fd, std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  pollfd ready{fd, POLLIN, 0};
  // A zero timeout makes poll() return at once, keeping the thread on its core; anything but 0, an
  // error included, ends the spin before the limit.
  while (poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
  }
}

}  // namespace

PlainReadLoop measurePlainReadLoop(std::chrono::milliseconds warmUp, std::chrono::milliseconds span,
                                   const ReadWay& way) {
  PseudoTerminal device;
  const int blocking = way.wait == ReadWait::inBlockingRead ? 0 : O_NONBLOCK;
  const int fd = open(device.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | blocking);
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  // A blocking read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  std::vector<pollfd> watched;
  watched.reserve(static_cast<std::size_t>(way.otherDescriptors) + 1);
  // Nothing writes to these eventfds, so they never become readable and only add to the work of
  // poll().
  for (int i = 0; i < way.otherDescriptors; ++i) watched.push_back({eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), POLLIN, 0});
  watched.push_back({fd, POLLIN, 0});

  // The reader takes its own usage where the measured span starts and ends, as only a thread can
  // read its own.
  enum Phase { warming, measuring, done, stopping };
  std::atomic<int> phase{warming};
  Usage atStart, atEnd;
  double bytesAtStart = 0, bytesAtEnd = 0, readsAtStart = 0, readsAtEnd = 0;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(way.readSize);
    const auto watchedCount = static_cast<nfds_t>(watched.size());
    double bytes = 0, reads = 0;
    for (int seen = warming; seen != stopping;) {
      if (const int now = phase.load(std::memory_order_acquire); now != seen) {
        if (now == measuring) atStart = threadUsage(), bytesAtStart = bytes, readsAtStart = reads;
        if (now == done) atEnd = threadUsage(), bytesAtEnd = bytes, readsAtEnd = reads;
        seen = now;
      }
      if (way.wait == ReadWait::beforeEveryRead) poll(watched.data(), watchedCount, idlePollMs);
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      // Reads that bring nothing count too, so readsPerByte includes the empty ones.
      ++reads;
      if (got > 0) {
        bytes += static_cast<double>(got);
        if (way.spinAfterRead.count() > 0) spinUntilReadable(fd, way.spinAfterRead);
        if (way.pauseAfterRead.count() > 0) std::this_thread::sleep_for(way.pauseAfterRead);
      } else if (way.wait == ReadWait::afterEmptyRead) {
        poll(watched.data(), watchedCount, idlePollMs);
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
    // Taken before the settling sleep below, which therefore doesn't lower the rate.
    const double elapsed = secondsOf(std::chrono::steady_clock::now() - start);
    // The reader notes the end at its next read, which a flood brings at once; a blocking reader
    // leaves its last read only because the flood is still running here.
    std::this_thread::sleep_for(std::chrono::milliseconds(idlePollMs * 2));
    phase.store(stopping, std::memory_order_release);
    reader.join();
    const double bytes = bytesAtEnd - bytesAtStart;
    result.bytesPerSecond = bytes / elapsed;
    if (bytes > 0) {
      result.processorSecondsPerByte = (atEnd.processorSeconds - atStart.processorSeconds) / bytes;
      result.readsPerByte = (readsAtEnd - readsAtStart) / bytes;
      result.taskSwitchesPerByte = (atEnd.taskSwitches - atStart.taskSwitches) / bytes;
    }
  }
  close(fd);
  // Stops short of the last entry, which is the line itself, already closed above.
  for (std::size_t i = 0; i + 1 < watched.size(); ++i) close(watched[i].fd);
  return result;
}
