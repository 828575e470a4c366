// Row 8: a device that goes and comes back under the same name. The real program under X has key
// 1 on a symbolic link to a pseudo-terminal; the benchmark pulls the device out (closes the
// master), lets the program wait, then plugs a new pseudo-terminal in under the link and stamps
// the moment the link exists again. The program's caption changes are seen as X property events,
// so the time to "Conncted" is not rounded to a polling step. 8a: median (and worst) of 20 returns;
// 8b: the waiting program's processor time over 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"
#include "tests/support/window_captions.h"
#include "tools/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int returns = 20;
// The device stays away this long each time, as a USB adapter does while it is enumerated again.
constexpr auto awayFor = 300ms;
constexpr auto waitingSpan = 10s;

const std::string selectPort = "Selected Com Port (1-8)";

// The program's window, watched for changes of its name.
class CaptionWatch {
 public:
  explicit CaptionWatch(const std::string& windowId) : window(std::stoul(windowId)) {
    display = XOpenDisplay(nullptr);
    if (display) XSelectInput(display, window, PropertyChangeMask);
  }
  ~CaptionWatch() {
    if (display) XCloseDisplay(display);
  }
  CaptionWatch(const CaptionWatch&) = delete;
  CaptionWatch& operator=(const CaptionWatch&) = delete;

  bool usable() const { return display != nullptr; }

  // The moment the caption was seen to be `wanted`, or nothing after `limit`.
  std::optional<Clock::time_point> waitFor(const std::string& wanted, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      if (caption() == wanted) return Clock::now();
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
      }
      if (caption() == wanted) return Clock::now();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd input{ConnectionNumber(display), POLLIN, 0};
      poll(&input, 1, static_cast<int>(left.count()));
    }
  }

 private:
  std::string caption() {
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) text = name;
    if (name) XFree(name);
    return text;
  }

  Display* display = nullptr;
  Window window;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  const TempDir folder("morqa-bench-port");
  const std::filesystem::path link = folder / "port";
  auto device = std::make_unique<PseudoTerminal>();
  std::filesystem::create_symlink(device->slavePath(), link);

  int status = 0;
  {
    ViewerProcess viewer(argv[1], link.string(), {});
    CaptionWatch caption(viewer.windowId());
    if (!caption.usable() || !viewer.connectCom1()) {
      std::fprintf(stderr, "bench: the program did not connect to %s\n", link.c_str());
      return 1;
    }
    std::vector<double> milliseconds;
    double waitingShare = -1;
    for (int round = 0; round < returns && status == 0; ++round) {
      device.reset();
      if (!caption.waitFor(selectPort, 10s)) {
        std::fprintf(stderr, "bench: round %d: the caption did not go back to the port choice\n", round);
        status = 1;
        break;
      }
      if (round == 0) {
        std::this_thread::sleep_for(1s);
        const double before = processorSeconds(viewer.pid());
        std::this_thread::sleep_for(waitingSpan);
        waitingShare = (processorSeconds(viewer.pid()) - before) / std::chrono::duration<double>(waitingSpan).count();
      } else {
        std::this_thread::sleep_for(awayFor);
      }
      device = std::make_unique<PseudoTerminal>();
      std::filesystem::remove(link);
      std::filesystem::create_symlink(device->slavePath(), link);
      const Clock::time_point back = Clock::now();
      const auto seen = caption.waitFor(connectedCaption, 10s);
      if (!seen) {
        std::fprintf(stderr, "bench: round %d: the program did not connect again by itself\n", round);
        status = 1;
        break;
      }
      milliseconds.push_back(std::chrono::duration<double, std::milli>(*seen - back).count());
    }
    if (!milliseconds.empty()) {
      std::fprintf(stderr, "reconnect times (ms):");
      for (const double ms : milliseconds) std::fprintf(stderr, " %.2f", ms);
      std::fprintf(stderr, "\n");
      printRow("8a device back -> caption connected (median of " + std::to_string(milliseconds.size()) + ")",
               formatted("median %.2f ms", median(milliseconds)) +
                   formatted(", worst %.2f ms", *std::max_element(milliseconds.begin(), milliseconds.end())),
               "-", "-", "-", "-");
    }
    if (waitingShare >= 0)
      printRow("8b waiting for the device (10 s)",
               formatted("%.3f%% of a core", waitingShare * 100) +
                   formatted(" (%.0f ticks)", waitingShare * 10 * sysconf(_SC_CLK_TCK)),
               "-", "-", "< 0.1% of a core", verdict(waitingShare < 0.001));
  }
  return status;
}
