// Row 4: from the device writing a frame's end byte to that frame being on the screen, in the real
// program under X. The program runs with the SDL_UpdateRect probe preloaded; the device side
// writes each frame's codes, lets the program take them, then writes the end byte and stamps the
// moment that write returned. Every frame spells its serial in its first two pixels, so each
// stamp of the probe is paired with the frame it showed. The program runs once per zoom asked for
// (1 and 4 unless others are given) and frame size (full frames, then small 16 x 16 ones, which
// change only a 16 x 16 corner of the window), one after the other in the same run, one row each.
// Given the Python reference viewer (bench/reference_viewer.py), its 16 x 16 frames are timed the
// same way, its pygame update stamped by the probe's twin for SDL 2, and rows 4r hold this program's medians
// against its.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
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

// Frames on the screen and their latencies in ms, for the program at `zoom`.
// zoom 0: the reference viewer, which has no zoom and opens its port at once.
std::vector<double> latenciesAtZoom(const std::string& program, const std::string& probe, int zoom,
                                    unsigned frameSide) {
  const std::string log = "/tmp/morqa-bench-update-rect-" + std::to_string(getpid()) + ".log";
  PseudoTerminal device;
  std::vector<long long> endByteWritten(frameCount);
  {
    std::vector<std::string> arguments;
    if (zoom != 0) arguments = {"--zoom", std::to_string(zoom)};
    ViewerProcess viewer(program, device.slavePath(), {"LD_PRELOAD=" + probe, "MORQA_UPDATE_RECT_LOG=" + log},
                         arguments);
    if (zoom == 0)
      std::this_thread::sleep_for(1s);  // its port opens as it starts
    else if (!viewer.connectCom1()) {
      std::fprintf(stderr, "bench: the program did not connect to %s\n", device.slavePath().c_str());
      return {};
    }
    const std::atomic<bool> stop{false};
    for (unsigned serial = 0; serial < frameCount; ++serial) {
      std::vector<std::uint8_t> frame =
          frameSide == 0 ? markedFrame(serial) : markedFrame(serial, frameSide, frameSide);
      frame.pop_back();
      device.send(frame, std::chrono::hours(24), &stop);
      std::this_thread::sleep_for(codesSettle);
      device.send({0xFF}, std::chrono::hours(24), &stop);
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
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: %s MORQA_CAPTURE UPDATE_RECT_PROBE.so [--reference REFERENCE_VIEWER WINDOW_PROBE.so] [ZOOM...]\n",
        argv[0]);
    return 2;
  }
  std::string reference, windowProbe;
  std::vector<int> zooms;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--reference" && i + 2 < argc) {
      reference = argv[++i];
      windowProbe = argv[++i];
    } else {
      zooms.push_back(std::atoi(argv[i]));
    }
  }
  if (zooms.empty()) zooms = {1, 4};
  std::map<int, double> smallMedians;

  int status = 0;
  constexpr unsigned smallSide = 16;
  for (const unsigned side : {0u, smallSide})
    for (const int zoom : zooms) {
      const std::vector<double> latencies = latenciesAtZoom(argv[1], argv[2], zoom, side);
      const std::string frames = side == 0 ? "full frames" : "16x16 frames";
      if (latencies.empty()) {
        std::fprintf(stderr, "bench: at zoom %d no frame was seen on the screen\n", zoom);
        status = 1;
        continue;
      }
      const double median = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
      if (side != 0) smallMedians[zoom] = median;
      const double worst = *std::max_element(latencies.begin(), latencies.end());
      std::fprintf(stderr, "zoom %d, %s: frames on screen: %zu of %u; median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                   zoom, frames.c_str(), latencies.size(), frameCount, median, p99, worst);
      printRow(std::string(side == 0 ? "4" : "4s") + " end byte written -> on the screen, " + frames + ", zoom " +
                   std::to_string(zoom),
               formatted("median %.3f ms", median) + formatted(", p99 %.3f ms", p99) +
                   formatted(", worst %.3f ms", worst) + " over " + std::to_string(latencies.size()) + " frames",
               "-", "-", zoom == 1 || side != 0 ? "p99 <= 1 ms" : "p99 < 2 ms",
               verdict(p99 <= (zoom == 1 || side != 0 ? 1.0 : 2.0) && latencies.size() >= 500));
    }
  if (!reference.empty()) {
    const std::vector<double> latencies = latenciesAtZoom(reference, windowProbe, 0, smallSide);
    if (latencies.empty()) {
      std::fprintf(stderr, "bench: the reference viewer showed no frame\n");
      return 1;
    }
    const double median = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
    std::fprintf(stderr, "reference viewer, 16x16 frames: frames on screen: %zu of %u; median %.3f ms, p99 %.3f ms\n",
                 latencies.size(), frameCount, median, p99);
    for (const auto& [zoom, ours] : smallMedians)
      printRow("4r 16x16 frames on the screen, median, zoom " + std::to_string(zoom) + " against the Python reference",
               formatted("%.3f ms", ours), formatted("reference %.3f ms", median) + formatted(" (p99 %.3f ms)", p99),
               formatted("%.2f", ours / median), "<= 0.7", verdict(ours / median <= 0.7));
  }
  return status;
}
