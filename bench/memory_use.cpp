// Row 6: resident memory of the real program under X while full frames arrive as fast as the
// pseudo-terminal takes them, for 60 s: the peak (VmHWM) at the end, and how far VmRSS moved from
// the start of the 60 s to their end.
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/frame_flood.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto warmUp = 2s;
constexpr auto span = 60s;
// Allocator and page noise; a leak of one frame's worth (300 KB) a second is far above it.
constexpr long noGrowthKilobytes = 512;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  PseudoTerminal device;
  ViewerProcess viewer(argv[1], device.slavePath(), {});
  if (!viewer.connectCom1()) {
    std::fprintf(stderr, "bench: the program did not connect to %s\n", device.slavePath().c_str());
    return 1;
  }
  long startRss, endRss, endPeak;
  {
    FrameFlood flood(device);
    std::this_thread::sleep_for(warmUp);
    startRss = statusKilobytes(viewer.pid(), "VmRSS");
    std::fprintf(stderr, "at start: VmRSS %ld kB, VmHWM %ld kB\n", startRss, statusKilobytes(viewer.pid(), "VmHWM"));
    std::this_thread::sleep_for(span);
    endRss = statusKilobytes(viewer.pid(), "VmRSS");
    endPeak = statusKilobytes(viewer.pid(), "VmHWM");
    std::fprintf(stderr, "at end: VmRSS %ld kB, VmHWM %ld kB\n", endRss, endPeak);
  }
  const long growth = endRss - startRss;
  printRow("6 resident memory, 60 s at full speed",
           formatted("peak %.1f MB", endPeak / 1024.0) + formatted(", growth %+.0f kB", static_cast<double>(growth)),
           "-", "-", "< 40 MB, no growth", verdict(endPeak < 40 * 1024 && growth < noGrowthKilobytes));
  return 0;
}
