// Row 14: what the screen check (--expect) costs each frame on the decoding thread: a full frame
// pushed to the check while it waits for a reference that the frame does not meet, as a device
// that streams at full speed before its screen is right. Two cases bound it: a reference that
// differs everywhere (every row looked at pixel by pixel) and one whose every row but the last is
// right (every row but the clock's and the last found right by a plain comparison of its bytes); both with an ignored
// clock, as a test of a real screen has. The limit in the same run is a copy of the frame's codes.
#include <cstring>
#include <vector>

#include "bench/median_reporter.h"
#include "bench/table_row.h"
#include "capture/screen_check.h"

namespace {

constexpr PictureRect clockArea{280, 0, 40, 12};
constexpr auto within = std::chrono::hours(1);

CodePicture pictureOf(std::uint8_t seed) {
  CodePicture picture{};
  for (std::size_t at = 0; at < sizeof picture.codes; ++at)
    picture.codes[at] = static_cast<std::uint8_t>((at * 7 + seed + at / canvasWidth) % 0xFF);
  return picture;
}

ReferencePicture referenceOf(const CodePicture& picture) {
  ReferencePicture reference{"bench.png", canvasWidth, canvasHeight,
                             std::vector<std::uint8_t>(picture.codes, picture.codes + sizeof picture.codes)};
  for (std::uint8_t& code : reference.codes) code = firstCodeOfColour()[code];
  ignoreArea(reference, clockArea);
  return reference;
}

// Two full frames in turn, so every pixel changes each time, against a reference neither meets.
void pushFrames(benchmark::State& state, const ReferencePicture& reference, const CodePicture (&pictures)[2]) {
  ScreenCheck check({reference}, within);
  check.open(pictures[0], CaptureClock::now());
  unsigned turn = 0;
  const auto start = CaptureClock::now();
  for (auto _ : state) {
    const CodePicture& picture = pictures[turn ^= 1];
    check.push({picture.codes, canvasWidth, canvasHeight, start, picture, wholePicture});
    benchmark::ClobberMemory();
  }
  if (check.decided()) state.SkipWithError("the check was decided: nothing was compared");
}

void BM_CheckAFrameDifferingEverywhere(benchmark::State& state) {
  static const CodePicture pictures[2] = {pictureOf(1), pictureOf(2)};
  pushFrames(state, referenceOf(pictureOf(3)), pictures);
}
BENCHMARK(BM_CheckAFrameDifferingEverywhere);

// Drawn in each colour's first code, as the reference holds it, so that a right row is found by a
// plain comparison of its bytes.
CodePicture firstCodesOf(CodePicture picture) {
  for (std::uint8_t& code : picture.codes) code = firstCodeOfColour()[code];
  return picture;
}

void BM_CheckAFrameRightButItsLastRow(benchmark::State& state) {
  static const CodePicture pictures[2] = {firstCodesOf(pictureOf(1)), firstCodesOf(pictureOf(1))};
  ReferencePicture reference = referenceOf(pictures[0]);
  for (int x = 0; x < canvasWidth; ++x) {
    std::uint8_t& code = reference.codes[std::size_t{canvasHeight - 1} * canvasWidth + static_cast<std::size_t>(x)];
    code = firstCodeOfColour()[static_cast<std::uint8_t>((code + 0x10) % 0xFF)];
  }
  pushFrames(state, reference, pictures);
}
BENCHMARK(BM_CheckAFrameRightButItsLastRow);

void BM_FrameCopy(benchmark::State& state) {
  static CodePicture source = pictureOf(1), target{};
  for (auto _ : state) {
    std::memcpy(target.codes, source.codes, sizeof target.codes);
    benchmark::DoNotOptimize(target.codes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  runWithMedians(argc, argv, reporter);
  const double copy = reporter.seconds("BM_FrameCopy");
  for (const auto& [row, name] :
       {std::pair{"14a --expect, a full frame differing everywhere", "BM_CheckAFrameDifferingEverywhere"},
        std::pair{"14b --expect, a full frame right but its last row", "BM_CheckAFrameRightButItsLastRow"}}) {
    const double seconds = reporter.seconds(name);
    printRow(row, formatted("%.1f us", seconds * 1e6), formatted("copy of the codes %.1f us", copy * 1e6),
             formatted("%.1f", seconds / copy), "<= 50 us", verdict(seconds * 1e6 <= 50));
  }
  return 0;
}
