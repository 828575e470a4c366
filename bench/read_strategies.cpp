// Ways a reader can take a flood of full frames off the benchmarks' pseudo-terminal, side by side:
// how fast each drains the line, and the processor time, read() calls and task switches its
// reading thread spends per MB. The kernel moves a pseudo-terminal's bytes through a 4 KiB buffer
// of its line discipline, refilled by a work item after each read that empties it, so this tells
// whether the way the link reads still matters; not a table row. Each round gives every way one
// second, in turn, on a fresh line; it prints the medians.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/median.h"
#include "bench/plain_read_loop.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 7;
constexpr auto warmUp = 200ms;
constexpr auto turn = 1s;
// The link's wait watches its six events beside the port.
constexpr int linkEventCount = 6;

struct Way {
  const char* name;
  ReadWay read;
};

const Way ways[] = {
    {"4 KiB reads, poll only after an empty read", {4096, ReadWait::afterEmptyRead, linkEventCount, 0us, 0us}},
    {"16 KiB reads, the same", {16384, ReadWait::afterEmptyRead, linkEventCount, 0us, 0us}},
    {"64 KiB reads, the same", {65536, ReadWait::afterEmptyRead, linkEventCount, 0us, 0us}},
    {"4 KiB reads, poll of 7 descriptors before each", {4096, ReadWait::beforeEveryRead, linkEventCount, 0us, 0us}},
    {"4 KiB blocking reads", {4096, ReadWait::inBlockingRead, linkEventCount, 0us, 0us}},
    {"4 KiB reads, 20 us polling without a wait after each",
     {4096, ReadWait::afterEmptyRead, linkEventCount, 0us, 20us}},
    {"4 KiB reads, 50 us sleep after each (coalescing)", {4096, ReadWait::afterEmptyRead, linkEventCount, 50us, 0us}},
};

struct Figures {
  double megabytesPerSecond = 0;
  double processorMicrosPerMegabyte = 0;
  double readsPerMegabyte = 0;
  double switchesPerMegabyte = 0;
};

Figures measure(const Way& way) {
  const PlainReadLoop loop = measurePlainReadLoop(warmUp, turn, way.read);
  constexpr double bytesPerMegabyte = 1e6;
  return {loop.bytesPerSecond / bytesPerMegabyte, loop.processorSecondsPerByte * 1e6 * bytesPerMegabyte,
          loop.readsPerByte * bytesPerMegabyte, loop.taskSwitchesPerByte * bytesPerMegabyte};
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
