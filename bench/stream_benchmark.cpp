// Rows 1 and 2: the decoder with its drawing of the picture's codes over full frames against
// memcpy of the same bytes, drawing one full frame's codes, the hand-off and the main thread's
// side of showing a frame, on a window of SDL's dummy driver so that no display's speed is
// measured.
#include <cstdlib>

#include "bench/median_reporter.h"
#include "bench/stream_cases.h"
#include "bench/table_row.h"
#include "viewer/program/viewer.h"
#include "viewer/window/screen_update.h"
#include "viewer/window/window_handoff.h"
#include "viewer/window/window_presenter.h"

namespace {

CodePicture picture{};
PictureRect lastChange;

// Drawing into the picture's codes only: the hand-off to the window is measured on its own below.
void drawIntoPicture(const FrameStore& frame) {
  lastChange = drawFrameCodes(picture, frame.cells, frame.width, frame.height);
}

void BM_DecodeWithDrawing(benchmark::State& state) {
  setFrameEndHandler(drawIntoPicture);
  decodeStream(state);
}
BENCHMARK(BM_DecodeWithDrawing);

void BM_DecodeRunsWithDrawing(benchmark::State& state) {
  setFrameEndHandler(drawIntoPicture);
  decodeStreamInRuns(state);
}
BENCHMARK(BM_DecodeRunsWithDrawing);

void BM_StreamMemcpy(benchmark::State& state) { copyStream(state); }
BENCHMARK(BM_StreamMemcpy);

// Two different full frames in turn, so that every code changes each time.
void BM_RenderFullFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> frames[2] = {fullFrame(0), fullFrame(1)};
  constexpr std::size_t headerBytes = 4;
  unsigned turn = 0;
  for (auto _ : state) {
    lastChange = drawFrameCodes(picture, frames[turn ^= 1].data() + headerBytes, canvasWidth, canvasHeight);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFullFrame);

// What one frame's worth of window pixels costs to copy: the limit of drawing and showing.
void BM_CanvasMemcpy(benchmark::State& state) {
  static std::uint32_t source[canvasWidth * canvasHeight];
  static std::uint32_t target[canvasWidth * canvasHeight];
  for (auto _ : state) {
    std::memcpy(target, source, sizeof target);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CanvasMemcpy);

// The worker's side: publishing a picture all of which changed for the main thread.
void BM_HandOffFrame(benchmark::State& state) {
  for (auto _ : state) handOffFrame(picture, wholePicture);
}
BENCHMARK(BM_HandOffFrame);

// The main thread's side: taking the newest state, mapping all its codes into the window surface
// and SDL_UpdateRect.
void BM_PresentFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    handOffFrame(picture, wholePicture);
    state.ResumeTiming();
    benchmark::DoNotOptimize(presentHandedOffState());
  }
}
BENCHMARK(BM_PresentFrame);

// Showing the whole window alone, as the presenter has it shown, so that the mapping is the
// difference.
void BM_UpdateRectOnly(benchmark::State& state) {
  SDL_Surface* surface = SDL_GetVideoSurface();
  const SDL_Rect whole{0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
  for (auto _ : state) showSurfaceArea(surface, whole);
}
BENCHMARK(BM_UpdateRectOnly);

void printTimeRow(const char* row, double seconds, double limitSeconds) {
  const double micros = seconds * 1e6;
  printRow(row, formatted("%.1f us", micros), formatted("memcpy %.1f us", limitSeconds * 1e6),
           formatted("%.2f", seconds / limitSeconds), "< 100 us", verdict(micros < 100));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  startViewer();

  MedianReporter reporter;
  runWithMedians(argc, argv, reporter);

  const double streamBytes = static_cast<double>(frameStream().size());
  const double decodeRate = streamBytes / reporter.seconds("BM_DecodeWithDrawing");
  const double runsRate = streamBytes / reporter.seconds("BM_DecodeRunsWithDrawing");
  const double copyRate = streamBytes / reporter.seconds("BM_StreamMemcpy");
  printRow("1a decodeBytes + picture codes, full frames in 4 KiB runs",
           formatted("%.0f MB/s", megabytes(runsRate)) + formatted(" = %.2f ns/byte", 1e9 / runsRate) +
               formatted(" (%.0fx a 115200-baud line)", runsRate / lineBytesPerSecond),
           formatted("memcpy %.0f MB/s", megabytes(copyRate)), formatted("%.3f", runsRate / copyRate), ">= 1500 MB/s",
           verdict(megabytes(runsRate) >= 1500));
  printRow("1d decodeByte + picture codes, full frames",
           formatted("%.0f MB/s", megabytes(decodeRate)) + formatted(" = %.2f ns/byte", 1e9 / decodeRate) +
               formatted(" (%.0fx a 115200-baud line)", decodeRate / lineBytesPerSecond),
           formatted("memcpy %.0f MB/s", megabytes(copyRate)), formatted("%.3f", decodeRate / copyRate), "-", "-");

  const double canvasCopy = reporter.seconds("BM_CanvasMemcpy");
  printTimeRow("2a full frame into the picture's codes", reporter.seconds("BM_RenderFullFrame"), canvasCopy);
  printTimeRow("2b hand-off of a frame (worker)", reporter.seconds("BM_HandOffFrame"), canvasCopy);
  const double present = reporter.seconds("BM_PresentFrame");
  const double updateRect = reporter.seconds("BM_UpdateRectOnly");
  printTimeRow("2c codes to window surface (main thread)", present - updateRect, canvasCopy);
  std::fprintf(stderr, "present with the update (dummy driver): %.1f us, the update alone: %.1f us\n", present * 1e6,
               updateRect * 1e6);
  return 0;
}
