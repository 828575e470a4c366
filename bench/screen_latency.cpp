// Row 4: from the device writing a frame's end byte to that frame being on the screen, in the real
// program under X. The program runs with the SDL_UpdateRect probe preloaded; the device side
// writes each frame's codes, lets the program take them, then writes the end byte and stamps the
// moment that write returned. Every frame spells its serial in its first two pixels, so each
// stamp of the probe is paired with the frame it showed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/pseudo_terminal.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned frameCount = 600;
// Long enough for the program to have taken a frame's codes before its end byte is written, so
// that what is measured is the end byte's way to the screen, not a queue of codes ahead of it.
constexpr auto codesSettle = 4ms;
constexpr auto betweenFrames = 4ms;

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE UPDATE_RECT_PROBE.so\n", argv[0]);
    return 2;
  }
  const std::string log = "/tmp/morqa-bench-update-rect-" + std::to_string(getpid()) + ".log";
  PseudoTerminal device;
  std::vector<long long> endByteWritten(frameCount);
  {
    ViewerProcess viewer(argv[1], device.slavePath(),
                         {std::string("LD_PRELOAD=") + argv[2], "MORQA_UPDATE_RECT_LOG=" + log});
    if (!viewer.connectCom1()) {
      std::fprintf(stderr, "bench: the program did not connect to %s\n", device.slavePath().c_str());
      return 1;
    }
    const std::atomic<bool> stop{false};
    for (unsigned serial = 0; serial < frameCount; ++serial) {
      std::vector<std::uint8_t> frame = markedFrame(serial);
      frame.pop_back();
      device.writeAll(frame, stop);
      std::this_thread::sleep_for(codesSettle);
      device.writeAll({0xFF}, stop);
      endByteWritten[serial] = monotonicNanoseconds();
      std::this_thread::sleep_for(betweenFrames);
    }
    std::this_thread::sleep_for(200ms);
  }

  // The first time each frame reached the screen.
  std::map<long, long long> shown;
  std::ifstream records(log);
  long long stamp;
  unsigned first, second;
  while (records >> stamp >> first >> second) shown.emplace(serialOfMarkedPixels(first, second), stamp);
  std::remove(log.c_str());

  std::vector<double> latencies;
  for (unsigned serial = 0; serial < frameCount; ++serial)
    if (const auto found = shown.find(serial); found != shown.end() && found->second >= endByteWritten[serial])
      latencies.push_back(static_cast<double>(found->second - endByteWritten[serial]) / 1e6);
  if (latencies.empty()) {
    std::fprintf(stderr, "bench: no frame was seen on the screen\n");
    return 1;
  }
  const double median = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
  const double worst = *std::max_element(latencies.begin(), latencies.end());
  std::fprintf(stderr, "frames on screen: %zu of %u; median %.3f ms, p99 %.3f ms, worst %.3f ms\n", latencies.size(),
               frameCount, median, p99, worst);
  printRow("4 end byte written -> SDL_UpdateRect returned",
           formatted("median %.3f ms", median) + formatted(", p99 %.3f ms", p99) + formatted(", worst %.3f ms", worst) +
               " over " + std::to_string(latencies.size()) + " frames",
           "-", "-", "p99 <= 1 ms", verdict(p99 <= 1.0 && latencies.size() >= 500));
  return 0;
}
