// Rows 7a-7c: the real program against the reference viewer written in Python
// (bench/reference_viewer.py), one after the other in the same run, both under X with SDL's
// software framebuffer. 7a: full frames written into the pseudo-terminal as fast as the viewer
// takes them, the rate read from the device side, and 7d the processor time the viewer's process
// spent per frame meanwhile. 7b, 7c: the viewer's share of a core while the device sends at the
// real line speed (small frames) and at 1 MB/s (full frames), paced. 7e, given an earlier build of
// the program: its processor time per frame at full speed beside this build's, in the same run.
// 7f, 7g: a plain 4 KiB read() loop on the same kind of line, the floor under 7a and 7e. 7j, 7k:
// 7a and 7e again with two frames taking turns, so that every frame changes every pixel.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/plain_read_loop.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto warmUp = 1s;
constexpr auto rateSpan = 5s;
constexpr auto cpuSpan = 10s;
constexpr double lineBytesPerSecond = 11520;  // 115,200 baud, ten bits a byte
constexpr double fastBytesPerSecond = 1e6;

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

// A frame of the given size with codes that vary, as the device's picture does.
std::vector<std::uint8_t> frameOf(unsigned width, unsigned height, unsigned seed) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                                  static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
  for (unsigned i = 0; i < width * height; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 7 + seed) % 255));
  bytes.push_back(0xFF);
  return bytes;
}

struct Viewer {
  const char* name;
  std::string program;
  bool needsKey;  // the real program connects on key 1; the reference opens the port at once
};

// Starts the viewer on a fresh pseudo-terminal, lets a flood of `frames` run, and calls `measure` with it.
template <typename Measure>
void withViewer(const Viewer& viewer, FloodFrames frames, double bytesPerSecond, Measure measure) {
  PseudoTerminal device;
  ViewerProcess process(viewer.program, device.slavePath(), {"SDL_FRAMEBUFFER_ACCELERATION=0"});
  if (viewer.needsKey && !process.connectCom1()) {
    std::fprintf(stderr, "bench: %s did not connect\n", viewer.name);
    return;
  }
  FrameFlood flood(device, std::move(frames), bytesPerSecond);
  std::this_thread::sleep_for(warmUp);
  measure(process, flood);
}

struct FullSpeed {
  double framesPerSecond = 0;
  double processorSecondsPerFrame = 0;
};

// Full frames taken per second, and the processor time the viewer spent per frame.
// The same frame over and over leaves the picture as it was, which a viewer that draws only what
// changed hardly draws at all; frames that take turns change every pixel every time.
enum class Flood { sameFrame, changingFrames };

FloodFrames floodFrames(Flood flood) {
  if (flood == Flood::sameFrame) return {fullFrame()};
  return {fullFrame(0), fullFrame(1)};
}

FullSpeed fullSpeedFrames(const Viewer& viewer, Flood flood = Flood::sameFrame) {
  FullSpeed result;
  withViewer(viewer, floodFrames(flood), 0, [&](ViewerProcess& process, FrameFlood& writing) {
    const std::uint64_t before = writing.framesWritten();
    const double processorBefore = processorSeconds(process.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(rateSpan);
    const double frames = static_cast<double>(writing.framesWritten() - before);
    result.framesPerSecond = frames / secondsOf(std::chrono::steady_clock::now() - start);
    if (frames > 0) result.processorSecondsPerFrame = (processorSeconds(process.pid()) - processorBefore) / frames;
  });
  std::fprintf(stderr, "%s at full speed (%s): %.0f frames/s, %.0f us of processor time a frame\n", viewer.name,
               flood == Flood::sameFrame ? "the same frame" : "changing frames", result.framesPerSecond,
               result.processorSecondsPerFrame * 1e6);
  return result;
}

// Share of a core the viewer's process uses while the device sends at the given pace.
double pacedShare(const Viewer& viewer, std::vector<std::uint8_t> frame, double bytesPerSecond) {
  double share = 0;
  withViewer(viewer, {std::move(frame)}, bytesPerSecond, [&](ViewerProcess& process, FrameFlood&) {
    const double before = processorSeconds(process.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(cpuSpan);
    share = (processorSeconds(process.pid()) - before) / secondsOf(std::chrono::steady_clock::now() - start);
  });
  std::fprintf(stderr, "%s at %.0f bytes/s: %.2f%% of a core\n", viewer.name, bytesPerSecond, share * 100);
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE REFERENCE_VIEWER [EARLIER_MORQA_CAPTURE]\n", argv[0]);
    return 2;
  }
  const Viewer ours{"morqa-capture", argv[1], true};
  const Viewer reference{"reference viewer", argv[2], false};

  const FullSpeed oursSpeed = fullSpeedFrames(ours);
  const FullSpeed referenceSpeed = fullSpeedFrames(reference);
  const double oursFrames = oursSpeed.framesPerSecond;
  const double referenceFrames = referenceSpeed.framesPerSecond;
  printRow("7a full speed against the Python reference viewer",
           formatted("%.1f MB/s", oursFrames * fullFrameBytes / 1e6) + formatted(" = %.0f frames/s", oursFrames),
           formatted("reference %.1f MB/s", referenceFrames * fullFrameBytes / 1e6) +
               formatted(" = %.0f frames/s", referenceFrames),
           formatted("%.2f", referenceFrames > 0 ? oursFrames / referenceFrames : 0), ">= 3.5x the reference",
           verdict(oursFrames >= 3.5 * referenceFrames));
  printRow("7d CPU per frame at full speed against the Python reference viewer",
           formatted("%.0f us", oursSpeed.processorSecondsPerFrame * 1e6),
           formatted("reference %.0f us", referenceSpeed.processorSecondsPerFrame * 1e6),
           formatted("%.2f", referenceSpeed.processorSecondsPerFrame > 0
                                 ? oursSpeed.processorSecondsPerFrame / referenceSpeed.processorSecondsPerFrame
                                 : 0),
           "-", "-");
  const PlainReadLoop loop = measurePlainReadLoop(warmUp, rateSpan);
  const double loopFrames = loop.bytesPerSecond / fullFrameBytes;
  const double loopPerFrame = loop.processorSecondsPerByte * fullFrameBytes;
  std::fprintf(stderr, "plain read loop at full speed: %.0f frames/s, %.0f us of processor time a frame\n", loopFrames,
               loopPerFrame * 1e6);
  printRow("7f plain 4 KiB read() loop at full speed against the Python reference viewer",
           formatted("%.0f frames/s", loopFrames) + formatted(", %.0f us a frame", loopPerFrame * 1e6),
           formatted("reference %.0f frames/s", referenceFrames),
           formatted("%.2f", referenceFrames > 0 ? loopFrames / referenceFrames : 0), "-", "-");
  if (argc == 4) {
    // Taken after this build's own turn above and again before it, so that a drift of the
    // machine over the run falls on both.
    const Viewer earlier{"earlier build", argv[3], true};
    const FullSpeed earlierSpeed = fullSpeedFrames(earlier);
    const FullSpeed oursAgain = fullSpeedFrames(ours);
    const double oursPerFrame = (oursSpeed.processorSecondsPerFrame + oursAgain.processorSecondsPerFrame) / 2;
    const double ratio =
        earlierSpeed.processorSecondsPerFrame > 0 ? oursPerFrame / earlierSpeed.processorSecondsPerFrame : 0;
    printRow("7e CPU per frame at full speed against an earlier build", formatted("%.0f us", oursPerFrame * 1e6),
             formatted("earlier build %.0f us", earlierSpeed.processorSecondsPerFrame * 1e6) +
                 formatted(" at %.0f frames/s", earlierSpeed.framesPerSecond) +
                 formatted(" (this build %.0f)", (oursSpeed.framesPerSecond + oursAgain.framesPerSecond) / 2),
             formatted("%.2f", ratio), "<= 0.7", verdict(ratio > 0 && ratio <= 0.7));
    printRow(
        "7g CPU per frame of the plain read loop (7f) against the earlier build",
        formatted("%.0f us", loopPerFrame * 1e6),
        formatted("earlier build %.0f us", earlierSpeed.processorSecondsPerFrame * 1e6),
        formatted("%.2f",
                  earlierSpeed.processorSecondsPerFrame > 0 ? loopPerFrame / earlierSpeed.processorSecondsPerFrame : 0),
        "-", "-");
  }

  const FullSpeed oursChanging = fullSpeedFrames(ours, Flood::changingFrames);
  const FullSpeed referenceChanging = fullSpeedFrames(reference, Flood::changingFrames);
  printRow("7j full speed, every frame changing every pixel, against the Python reference viewer",
           formatted("%.0f frames/s", oursChanging.framesPerSecond) +
               formatted(", %.0f us a frame", oursChanging.processorSecondsPerFrame * 1e6),
           formatted("reference %.0f frames/s", referenceChanging.framesPerSecond) +
               formatted(", %.0f us a frame", referenceChanging.processorSecondsPerFrame * 1e6),
           formatted("%.2f", referenceChanging.framesPerSecond > 0
                                 ? oursChanging.framesPerSecond / referenceChanging.framesPerSecond
                                 : 0),
           ">= 3.5x the reference", verdict(oursChanging.framesPerSecond >= 3.5 * referenceChanging.framesPerSecond));
  if (argc == 4) {
    const Viewer earlier{"earlier build", argv[3], true};
    const FullSpeed earlierChanging = fullSpeedFrames(earlier, Flood::changingFrames);
    const FullSpeed oursChangingAgain = fullSpeedFrames(ours, Flood::changingFrames);
    const double oursPerFrame =
        (oursChanging.processorSecondsPerFrame + oursChangingAgain.processorSecondsPerFrame) / 2;
    const double ratio =
        earlierChanging.processorSecondsPerFrame > 0 ? oursPerFrame / earlierChanging.processorSecondsPerFrame : 0;
    printRow("7k CPU per frame, every frame changing every pixel, against an earlier build",
             formatted("%.0f us", oursPerFrame * 1e6),
             formatted("earlier build %.0f us", earlierChanging.processorSecondsPerFrame * 1e6) +
                 formatted(" at %.0f frames/s", earlierChanging.framesPerSecond),
             formatted("%.2f", ratio), "<= 0.7", verdict(ratio > 0 && ratio <= 0.7));
  }

  // Small frames at the line speed: a 64 x 48 frame is a quarter of a second of the line.
  const std::vector<std::uint8_t> small = frameOf(64, 48, 0);
  const double oursLine = pacedShare(ours, small, lineBytesPerSecond);
  const double referenceLine = pacedShare(reference, small, lineBytesPerSecond);
  printRow("7b CPU at the line speed (11,520 B/s, 64x48 frames)", formatted("%.2f%% of a core", oursLine * 100),
           formatted("reference %.2f%% of a core", referenceLine * 100),
           formatted("%.2f", referenceLine > 0 ? oursLine / referenceLine : 0), "-", "-");

  const double oursFast = pacedShare(ours, fullFrame(), fastBytesPerSecond);
  const double referenceFast = pacedShare(reference, fullFrame(), fastBytesPerSecond);
  printRow("7c CPU at 1 MB/s (full frames)", formatted("%.2f%% of a core", oursFast * 100),
           formatted("reference %.2f%% of a core", referenceFast * 100),
           formatted("%.2f", referenceFast > 0 ? oursFast / referenceFast : 0), "-", "-");
  return 0;
}
