// --png-dir against the simulator at full speed: every frame a file, numbered in frame order under
// the run's one stem, each the picture the model expects after that frame; a second run into the
// same folder keeps to a stem of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "picture_files.h"
#include "screen_model.h"
#include "stream/palette.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string numbered(const std::string& stem, std::size_t number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06zu", number);
  return stem + digits + ".png";
}

// Pictures for the simulator, each of a size and pattern of its own, in exact palette colours so
// that the simulator sends the very codes they were made from; and the window's picture after each.
struct KnownSequence {
  std::vector<std::string> images;
  std::vector<std::vector<std::uint32_t>> pictures;
};

KnownSequence writeKnownSequence(const TempDir& folder, const std::string& name, unsigned count, unsigned seed) {
  KnownSequence sequence;
  ScreenModel model;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned width = 40 + (i * 37 + seed) % 281, height = 30 + (i * 53 + seed) % 211;
    const std::vector<std::uint8_t> codes = patternCodes(std::size_t{width} * height, i + seed);
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const std::uint8_t code : codes)
      ppm += {static_cast<char>(FramePalette[code] >> 16), static_cast<char>(FramePalette[code] >> 8),
              static_cast<char>(FramePalette[code])};
    sequence.images.push_back(folder / (name + std::to_string(i) + ".ppm"));
    std::ofstream(sequence.images.back(), std::ios::binary) << ppm;
    model.feed(width, height, codes);
    sequence.pictures.push_back(model.pixels);
  }
  return sequence;
}

struct CaptureRun {
  int status = -1;
  std::string output;
  std::string error;
};

// The simulator plays the sequence once, as fast as the line takes it; the program captures it.
CaptureRun captureAtFullSpeed(const KnownSequence& sequence, const std::string& pngDir) {
  std::vector<std::string> simArgs = {"--pty", "--fast", "--once"};
  simArgs.insert(simArgs.end(), sequence.images.begin(), sequence.images.end());
  ChildProcess sim(MORQA_SIM_PATH, {}, simArgs);
  eventually([&] { return sim.standardOutput().find('\n') != std::string::npos; }, 20s);
  const std::string first = sim.standardOutput().substr(0, sim.standardOutput().find('\n'));
  EXPECT_EQ(first.rfind("device: ", 0), 0u) << first << sim.standardError();
  ChildProcess program(MORQA_CAPTURE_PATH, noDisplay,
                       {"--no-window", "--port", first.substr(8), "--frames", std::to_string(sequence.images.size()),
                        "--png-dir", pngDir});
  const auto status = program.waitForExit(120s);
  EXPECT_TRUE(status) << "still running";
  return {status.value_or(-1), program.standardOutput(), program.standardError()};
}

// What every name of a run starts with, or "" when they do not all share one stem numbered
// 000001 up in byte order.
std::string stemOfRun(const std::vector<std::string>& names, std::size_t count) {
  if (names.size() != count || count == 0) return "";
  std::string stem = names[0].substr(0, names[0].size() - std::string("000001.png").size());
  for (std::size_t i = 0; i < count; ++i)
    if (names[i] != numbered(stem, i + 1)) return "";
  return stem;
}

void expectPicturesOf(const std::string& folder, const std::string& stem, const KnownSequence& sequence) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < sequence.pictures.size(); ++i) paths.push_back(folder + "/" + numbered(stem, i + 1));
  std::string error;
  const auto frames = decodeEachPicture(paths, error);
  ASSERT_TRUE(frames) << error;
  for (std::size_t i = 0; i < frames->size(); ++i) {
    const DecodedFrame& frame = (*frames)[i];
    ASSERT_EQ(frame.width * 100000 + frame.height, 320 * 100000 + 240) << paths[i];
    std::size_t wrong = 0;
    for (std::size_t p = 0; p < frame.pixels.size(); ++p) wrong += frame.pixels[p] != sequence.pictures[i][p];
    EXPECT_EQ(wrong, 0u) << paths[i] << " is not the picture after frame " << i + 1;
  }
}

TEST(HeadlessPngSeries, FullSpeedRunsAreNumberedInFrameOrderUnderStemsOfTheirOwn) {
  const TempDir scratch;
  const std::string shots = scratch / "shots";
  const KnownSequence first = writeKnownSequence(scratch, "first", 200, 0);
  const KnownSequence second = writeKnownSequence(scratch, "second", 5, 7);
  // Both runs at the start of a second, so that they almost always share it.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::this_thread::sleep_for(std::chrono::seconds(1) - (now % std::chrono::seconds(1)) + 20ms);

  const CaptureRun runOne = captureAtFullSpeed(first, shots);
  EXPECT_EQ(runOne.status, 0) << runOne.error;
  EXPECT_EQ(runOne.error, "");
  const std::vector<std::string> namesOne = namesIn(shots);
  const std::string stemOne = stemOfRun(namesOne, 200);
  ASSERT_NE(stemOne, "") << namesOne.size() << " files, first " << (namesOne.empty() ? "" : namesOne[0]);
  ASSERT_EQ(stemOne.size(), std::string("morqa-YYYYMMDD-HHMMSS-").size()) << stemOne;
  std::map<std::string, std::string> before;
  for (const std::string& name : namesOne) before[name] = contentsOf(shots + "/" + name);

  const CaptureRun runTwo = captureAtFullSpeed(second, shots);
  EXPECT_EQ(runTwo.status, 0) << runTwo.error;
  std::vector<std::string> namesTwo = namesIn(shots);
  std::erase_if(namesTwo, [&](const std::string& name) { return before.count(name) != 0; });
  const std::string stemTwo = stemOfRun(namesTwo, 5);
  ASSERT_NE(stemTwo, "") << namesTwo.size() << " new files";
  // Started in the first run's second it takes the -2- stem; in a later one, that second's own.
  if (stemTwo.starts_with(stemOne))
    EXPECT_EQ(stemTwo, stemOne + "2-");
  else
    EXPECT_EQ(stemTwo.size(), stemOne.size()) << stemTwo;

  // Nothing of the first run was touched, and each run's files are its own frames.
  for (const auto& [name, bytes] : before) EXPECT_EQ(contentsOf(shots + "/" + name), bytes) << name;
  EXPECT_EQ(namesIn(shots).size(), 205u);
  expectPicturesOf(shots, stemOne, first);
  expectPicturesOf(shots, stemTwo, second);
}

}  // namespace
