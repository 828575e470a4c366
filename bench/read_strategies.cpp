// Ways a reader can take a flood of full frames off the benchmarks' pseudo-terminal, side by side:
// how fast each drains the line, and the processor time, read() calls and task switches its
// reading thread spends per MB. The kernel moves a pseudo-terminal's bytes through a 4 KiB buffer
// of its line discipline, refilled by a work item after each read that empties it, so this tells
// whether the way the link reads still matters; not a table row. Each round gives every way one
// second, in turn, on a fresh line; it prints the medians.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/frame_flood.h"
#include "bench/median.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 7;
constexpr auto warmUp = 200ms;
constexpr auto turn = 1s;
constexpr int idlePollMs = 50;
// The link's wait watches its six events beside the port.
constexpr int linkEventCount = 6;

enum class Wait { afterEmptyRead, beforeEveryRead, inBlockingRead };

struct Way {
  const char* name;
  std::size_t readSize;
  Wait wait;
  std::chrono::microseconds pauseAfterRead;  // a sleep after each read that brought bytes
  std::chrono::microseconds spinAfterRead;   // polling without a wait until bytes are there, at most this long
};

const Way ways[] = {
    {"4 KiB reads, poll only after an empty read", 4096, Wait::afterEmptyRead, 0us, 0us},
    {"16 KiB reads, the same", 16384, Wait::afterEmptyRead, 0us, 0us},
    {"64 KiB reads, the same", 65536, Wait::afterEmptyRead, 0us, 0us},
    {"4 KiB reads, poll of 7 descriptors before each", 4096, Wait::beforeEveryRead, 0us, 0us},
    {"4 KiB blocking reads", 4096, Wait::inBlockingRead, 0us, 0us},
    {"4 KiB reads, 20 us polling without a wait after each", 4096, Wait::afterEmptyRead, 0us, 20us},
    {"4 KiB reads, 50 us sleep after each (coalescing)", 4096, Wait::afterEmptyRead, 50us, 0us},
};

struct Usage {
  double processorSeconds = 0;
  double taskSwitches = 0;
};

Usage threadUsage() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

struct Figures {
  double megabytesPerSecond = 0;
  double processorMicrosPerMegabyte = 0;
  double readsPerMegabyte = 0;
  double switchesPerMegabyte = 0;
};

void spinUntilReadable(int fd, std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
  }
}

Figures measure(const Way& way) {
  PseudoTerminal device;
  const int blocking = way.wait == Wait::inBlockingRead ? 0 : O_NONBLOCK;
  const int fd = open(device.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | blocking);
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  int events[linkEventCount];
  for (int& event : events) event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  // The reader notes its own usage where the measured second starts and ends.
  enum Phase { warming, measuring, done, stopping };
  std::atomic<int> phase{warming};
  Usage atStart, atEnd;
  double bytesAtStart = 0, bytesAtEnd = 0, readsAtStart = 0, readsAtEnd = 0;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(way.readSize);
    pollfd watched[linkEventCount + 1];
    for (int i = 0; i < linkEventCount; ++i) watched[i] = {events[i], POLLIN, 0};
    watched[linkEventCount] = {fd, POLLIN, 0};
    double bytes = 0, reads = 0;
    for (int seen = warming; seen != stopping;) {
      if (const int now = phase.load(std::memory_order_acquire); now != seen) {
        if (now == measuring) atStart = threadUsage(), bytesAtStart = bytes, readsAtStart = reads;
        if (now == done) atEnd = threadUsage(), bytesAtEnd = bytes, readsAtEnd = reads;
        seen = now;
      }
      if (way.wait == Wait::beforeEveryRead) poll(watched, linkEventCount + 1, idlePollMs);
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      ++reads;
      if (got > 0) {
        bytes += static_cast<double>(got);
        if (way.spinAfterRead > 0us) spinUntilReadable(fd, way.spinAfterRead);
        if (way.pauseAfterRead > 0us) std::this_thread::sleep_for(way.pauseAfterRead);
      } else if (way.wait == Wait::afterEmptyRead) {
        poll(watched, linkEventCount + 1, idlePollMs);
      }
    }
  });
  Figures figures;
  {
    FrameFlood flood(device);
    std::this_thread::sleep_for(warmUp);
    phase.store(measuring, std::memory_order_release);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(turn);
    phase.store(done, std::memory_order_release);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(idlePollMs * 2));
    phase.store(stopping, std::memory_order_release);
    // A blocking reader leaves its read when the flood ends: the flood is still running here, so
    // the read in progress completes.
    reader.join();
    const double megabytes = (bytesAtEnd - bytesAtStart) / 1e6;
    figures.megabytesPerSecond = megabytes / seconds;
    if (megabytes > 0) {
      figures.processorMicrosPerMegabyte = (atEnd.processorSeconds - atStart.processorSeconds) * 1e6 / megabytes;
      figures.readsPerMegabyte = (readsAtEnd - readsAtStart) / megabytes;
      figures.switchesPerMegabyte = (atEnd.taskSwitches - atStart.taskSwitches) / megabytes;
    }
  }
  close(fd);
  for (int event : events) close(event);
  return figures;
}

}  // namespace

int main() {
  constexpr std::size_t wayCount = std::size(ways);
  std::vector<std::vector<Figures>> all(wayCount);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < wayCount; ++i) all[i].push_back(measure(ways[i]));
    std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
  }
  std::printf("%-54s %9s %12s %9s %12s\n", "way of reading", "MB/s", "CPU us/MB", "reads/MB", "switches/MB");
  for (std::size_t i = 0; i < wayCount; ++i) {
    auto medianOf = [&](double Figures::*field) {
      std::vector<double> values;
      for (const Figures& figures : all[i]) values.push_back(figures.*field);
      return median(values);
    };
    std::printf("%-54s %9.1f %12.0f %9.0f %12.0f\n", ways[i].name, medianOf(&Figures::megabytesPerSecond),
                medianOf(&Figures::processorMicrosPerMegabyte), medianOf(&Figures::readsPerMegabyte),
                medianOf(&Figures::switchesPerMegabyte));
  }
  return 0;
}
