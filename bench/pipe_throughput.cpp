// Row 3: full frames written into a pseudo-terminal as fast as it takes them, consumed by the
// serial link (through its run handler, as the viewer wires it), the decoder and the drawing with
// its hand-off, against a plain 4 KiB read() loop on the same kind of pseudo-terminal. The two
// take turns, a second each, because a pseudo-terminal's speed drifts over minutes; the ratio is
// that of the medians. Then the link's worker on a silent line, whose processor time should not
// move.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/plain_read_loop.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "link/serial_link.h"
#include "stream/screen_stream.h"
#include "viewer/window/window_handoff.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 7;
constexpr auto warmUp = 200ms;
constexpr auto turn = 1s;
constexpr auto idleSpan = 5s;

std::atomic<std::uint64_t> framesDrawn{0};

CodePicture picture{};

void countAndHandOff(const FrameStore& frame) {
  framesDrawn.fetch_add(1, std::memory_order_relaxed);
  handOffFrame(picture, drawFrameCodes(picture, frame.cells, frame.width, frame.height));
}

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

SerialLink* openOn(SerialLink& link, const PseudoTerminal& device) {
  link.setBytesHandler(decodeBytes);  // as the viewer wires it
  if (link.open(device.slavePath().c_str(), 115200, 0, 8) != LinkOpenResult::Ok) {
    std::fprintf(stderr, "bench: the link cannot open %s: %s\n", device.slavePath().c_str(),
                 link.lastFailure().reason.c_str());
    std::exit(1);
  }
  return &link;
}

// Bytes per second of whole frames the link, decoder and drawing take from the slave side.
double linkPipeRate() {
  PseudoTerminal device;
  SerialLink link;
  openOn(link, device);
  double rate;
  {
    FrameFlood flood(device);
    std::this_thread::sleep_for(warmUp);
    const std::uint64_t before = framesDrawn.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(turn);
    rate = static_cast<double>(framesDrawn.load() - before) * fullFrameBytes /
           secondsOf(std::chrono::steady_clock::now() - start);
    link.stop();
    link.waitUntilFinished();
  }
  return rate;
}

std::atomic<pid_t> workerTid{0};
void noteWorker() { workerTid.store(gettid()); }

// Share of a core the link's worker uses while the line is silent.
double idleWorkerShare() {
  PseudoTerminal device;
  SerialLink link;
  link.setOpenedHandler(noteWorker);
  openOn(link, device);
  while (workerTid.load() == 0) std::this_thread::sleep_for(1ms);
  const double before = threadProcessorSeconds(getpid(), workerTid.load());
  std::this_thread::sleep_for(idleSpan);
  const double used = threadProcessorSeconds(getpid(), workerTid.load()) - before;
  link.stop();
  link.waitUntilFinished();
  return used / secondsOf(idleSpan);
}

}  // namespace

int main() {
  setFrameEndHandler(countAndHandOff);
  std::vector<double> plain, pipe;
  for (int round = 0; round < rounds; ++round) {
    plain.push_back(measurePlainReadLoop(warmUp, turn).bytesPerSecond);
    pipe.push_back(linkPipeRate());
    std::fprintf(stderr, "round %d: plain loop %.1f MB/s, link pipe %.1f MB/s\n", round + 1, plain.back() / 1e6,
                 pipe.back() / 1e6);
  }
  const double plainRate = median(plain), pipeRate = median(pipe);
  printRow("3a pipe over a pty: link + decoder + drawing",
           formatted("%.1f MB/s", pipeRate / 1e6) + formatted(" = %.0f frames/s", pipeRate / fullFrameBytes),
           formatted("4 KiB read() loop %.1f MB/s", plainRate / 1e6) +
               formatted(" = %.0f frames/s", plainRate / fullFrameBytes),
           formatted("%.2f", pipeRate / plainRate), ">= 0.8 of the loop", verdict(pipeRate >= 0.8 * plainRate));

  const double idle = idleWorkerShare();
  printRow("3b link worker idle on a silent pty (5 s)",
           formatted("%.2f%% of a core", idle * 100) + formatted(" (%.0f ticks)", idle * 5 * sysconf(_SC_CLK_TCK)), "-",
           "-", "no processor time", verdict(idle < 0.001));
  return 0;
}
