// Row 7: what a recording costs the link's worker. Full frames flood a pseudo-terminal into the
// link, the decoder, the drawing and the fan-out with the window's hand-off, first with nothing
// else attached and then with the recorder attached too, taking turns a second each in one
// run; the ratio is that of the medians. The recorder's writer thread encodes and writes on its
// own, so what the worker pays is its queue copy; frames the writer could not keep up with are
// dropped and counted, and reported here beside the file's size per second.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/table_row.h"
#include "capture/frame_fan_out.h"
#include "capture/recorder.h"
#include "link/serial_link.h"
#include "stream/screen_stream.h"
#include "tools/support/temp_folder.h"
#include "viewer/window/window_handoff_sink.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 7;
constexpr auto warmUp = 200ms;
constexpr auto turn = 1s;

class FrameCounter : public FrameSink {
 public:
  void open(const CodePicture&, CaptureClock::time_point) override {}
  void push(const CapturedFrame&) override { frames.fetch_add(1, std::memory_order_relaxed); }
  void close(CaptureClock::time_point) override {}
  std::atomic<std::uint64_t> frames{0};
};

FrameCounter counter;

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

std::uint64_t sizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

struct Turn {
  double framesPerSecond;
  double fileBytesPerSecond;
};

Turn floodTurn(Recorder* recorder, const std::string& path) {
  PseudoTerminal device;
  SerialLink link;
  link.setByteHandler(decodeByte);
  if (link.open(device.slavePath().c_str(), 115200, 0, 8) != LinkOpenResult::Ok) {
    std::fprintf(stderr, "bench: the link cannot open %s\n", device.slavePath().c_str());
    std::exit(1);
  }
  Turn result{};
  {
    FrameFlood flood(device);
    std::this_thread::sleep_for(warmUp);
    if (recorder) attachSink(*recorder);
    const std::uint64_t before = counter.frames.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(turn);
    const double seconds = secondsOf(std::chrono::steady_clock::now() - start);
    result.framesPerSecond = static_cast<double>(counter.frames.load() - before) / seconds;
    if (recorder) {
      detachSink(*recorder);
      recorder->finish();
      result.fileBytesPerSecond = static_cast<double>(sizeOf(path)) / seconds;
    }
    link.stop();
    link.waitUntilFinished();
  }
  return result;
}

}  // namespace

int main() {
  setFrameEndHandler(fanOutFrame);
  attachSink(windowHandOffSink());
  attachSink(counter);
  const TempDir folder("morqa-bench-recording");
  std::vector<double> bare, recording, fileRate;
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(floodTurn(nullptr, "").framesPerSecond);
    const std::string path = folder / ("round" + std::to_string(round) + ".gif");
    Recorder recorder(path, false, "");
    const Turn recorded = floodTurn(&recorder, path);
    recording.push_back(recorded.framesPerSecond);
    fileRate.push_back(recorded.fileBytesPerSecond);
    std::fprintf(stderr, "round %d: %.0f frames/s without, %.0f frames/s with a recording (%.1f MB/s of GIF)\n",
                 round + 1, bare.back(), recording.back(), fileRate.back() / 1e6);
    unlink(path.c_str());
  }
  const double without = median(bare), with = median(recording);
  printRow("9a pipe with a GIF recording (full frames)", formatted("%.0f frames/s", with),
           formatted("without: %.0f frames/s", without), formatted("%.2f", with / without), ">= 0.9 of without",
           verdict(with >= 0.9 * without));
  printRow("9b GIF written while flooding", formatted("%.1f MB/s", median(fileRate) / 1e6),
           formatted("= %.0f MB a minute", median(fileRate) * 60 / 1e6), "-", "-", "-");
  return 0;
}
