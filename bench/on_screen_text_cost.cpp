// Row 10: what the on-screen text costs the real program. Full frames flood its first port while
// the message band stays on screen (the statistics key i, pressed every second, keeps a message
// there for its 3 s), so that the text is drawn again over every picture shown; the same with
// --no-osd, where i prints its line and nothing is drawn. The two take turns in one run; the
// figures are the medians of the frames the device got through a second and of the program's
// share of a core.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 5;
constexpr auto warmUp = 1s;
constexpr int measuredSeconds = 4;

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

struct Turn {
  double framesPerSecond = 0;
  double coreShare = 0;
};

Turn floodTurn(const std::string& program, bool textOnScreen) {
  PseudoTerminal device;
  std::vector<std::string> arguments;
  if (!textOnScreen) arguments.emplace_back("--no-osd");
  ViewerProcess viewer(program, device.slavePath(), {"SDL_FRAMEBUFFER_ACCELERATION=0"}, arguments);
  if (!viewer.connectCom1()) {
    std::fprintf(stderr, "bench: the viewer did not connect\n");
    return {};
  }
  const std::vector<std::uint8_t> frame = fullFrame();
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> frames{0};
  std::thread sender([&] {
    while (!stop.load() && device.send(frame, std::chrono::hours(24), &stop)) frames.fetch_add(1);
  });
  viewer.pressKey("i");
  std::this_thread::sleep_for(warmUp);
  const std::uint64_t before = frames.load();
  const double processorBefore = processorSeconds(viewer.pid());
  const auto start = std::chrono::steady_clock::now();
  for (int second = 0; second < measuredSeconds; ++second) {
    viewer.pressKey("i");
    std::this_thread::sleep_for(1s);
  }
  const double seconds = secondsOf(std::chrono::steady_clock::now() - start);
  Turn turn{static_cast<double>(frames.load() - before) / seconds,
            (processorSeconds(viewer.pid()) - processorBefore) / seconds};
  stop.store(true);
  sender.join();
  return turn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  std::vector<double> shownRates, plainRates, shownShares, plainShares;
  for (int round = 0; round < rounds; ++round) {
    const Turn shown = floodTurn(argv[1], true);
    const Turn plain = floodTurn(argv[1], false);
    shownRates.push_back(shown.framesPerSecond);
    shownShares.push_back(shown.coreShare);
    plainRates.push_back(plain.framesPerSecond);
    plainShares.push_back(plain.coreShare);
    std::fprintf(stderr, "round %d: %.0f frames/s (%.0f%% of a core) with messages, %.0f (%.0f%%) with --no-osd\n",
                 round + 1, shown.framesPerSecond, shown.coreShare * 100, plain.framesPerSecond, plain.coreShare * 100);
  }
  const double with = median(shownRates), without = median(plainRates);
  printRow("11 pipe with messages on screen (full frames)",
           formatted("%.0f frames/s", with) + formatted(", %.0f%% of a core", median(shownShares) * 100),
           formatted("--no-osd: %.0f frames/s", without) + formatted(", %.0f%% of a core", median(plainShares) * 100),
           formatted("%.2f", without > 0 ? with / without : 0), "-", "-");
  return 0;
}
