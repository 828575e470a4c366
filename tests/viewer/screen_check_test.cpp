// --expect with no window: raw files played through the real program, references written by
// Pillow, the pictures it leaves read back by Pillow and its JUnit report by an XML parser.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "picture_files.h"
#include "raw_file_model.h"
#include "screen_check_files.h"
#include "tests/support/child_process.h"
#include "tests/support/device_side.h"
#include "tests/support/linux/device_line.h"
#include "tools/wire_frame.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

// Pictures the cases are made of: A and B differ everywhere; C is B with a 10x5 block of
// white; a clock is A with the 20x8 area at 290,2 drawn in a code of its own.
constexpr PictureRect block{50, 60, 10, 5};
constexpr PictureRect clockArea{290, 2, 20, 8};
const CodeCanvas A = canvasOf(0x1C);
const CodeCanvas B = canvasOf(0x6C);
const CodeCanvas C = withBlock(B, block, 0x07);
CodeCanvas clockShowing(std::uint8_t code) { return withBlock(A, clockArea, code); }

std::vector<std::uint8_t> wholeFrame(const CodeCanvas& canvas) { return wireFrame(canvasWidth, canvasHeight, canvas); }

struct CheckRun {
  int status = -1;
  std::string output;
  std::string error;
};

CheckRun runCheck(const std::vector<std::string>& arguments) {
  ChildProcess program(MORQA_CAPTURE_PATH, noDisplay, arguments);
  const auto status = program.waitForExit(60s);
  EXPECT_TRUE(status) << "still running";
  return {status.value_or(-1), program.standardOutput(), program.standardError()};
}

std::vector<std::string> linesHolding(const std::string& text, const std::string& words) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(text))
    if (line.find(words) != std::string::npos) found.push_back(line);
  return found;
}

struct CheckCase {
  std::string name;
  std::vector<CodeCanvas> frames;  // 0.1 s apart, the first at 0.1 s
  std::vector<CodeCanvas> references;
  std::vector<std::string> options;
  int status;
  std::vector<std::string> matched;  // the "matched" lines
  std::string notSeen;               // the line of the reference not met
  int lastShown = -1;                // the frame its .actual.png shows; -1: the last
};

// Times are the file's own: the same on every run, however fast it plays.
std::vector<CheckCase> checkCases() {
  return {
      {"MetAtOnce", {A}, {A}, {}, 0, {"ref0.png matched after 0.0 s (frame 1)"}, ""},
      {"MetAfterSomeFrames", {B, C, A, B}, {A}, {}, 0, {"ref0.png matched after 0.2 s (frame 3)"}, ""},
      {"TwoMetInOrder",
       {B, A, C, B},
       {A, B},
       {},
       0,
       {"ref0.png matched after 0.1 s (frame 2)", "ref1.png matched after 0.2 s (frame 4)"},
       ""},
      // B came before A, and never after: the order is kept.
      {"TheSecondNeverMet",
       {B, A, C},
       {A, B},
       {},
       4,
       {"ref0.png matched after 0.1 s (frame 2)"},
       "ref1.png: not seen before the file ended, 0.1 s into its 30 s: 50 pixels differ, within 50,60 10x5"},
      // A comes at 0.4 s, after the time that ran from the first frame at 0.1 s: judged on the
      // picture at 0.35 s.
      {"TheTimeRunsOutBeforeItComes",
       {B, C, B, A},
       {A},
       {"--within", "0.25"},
       4,
       {},
       "ref0.png: not seen within 0.25 s: 76,800 pixels differ, within 0,0 320x240",
       2},
      {"AnIgnoredClock",
       {clockShowing(0x03), clockShowing(0x04)},
       {clockShowing(0x05)},
       {"--ignore", "290,2,20,8"},
       0,
       {"ref0.png matched after 0.0 s (frame 1)"},
       ""},
      {"TheClockNotIgnored",
       {clockShowing(0x03), clockShowing(0x04)},
       {clockShowing(0x05)},
       {"--ignore", "0,0,20,8"},
       4,
       {},
       "ref0.png: not seen before the file ended, 0.1 s into its 30 s: 160 pixels differ, within 290,2 20x8"},
  };
}

class ScreenCheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ScreenCheckTable, SaysWhatWasMetAndLeavesThePicturesOfWhatWasNot) {
  const CheckCase& test = GetParam();
  TempDir folder;
  std::vector<std::vector<std::uint8_t>> frames;
  for (const CodeCanvas& frame : test.frames) frames.push_back(wholeFrame(frame));
  writeRawFile(folder / "line.raw", frames, 100'000, 100'000);
  std::vector<std::string> arguments = {"--no-window", "--play", folder / "line.raw"};
  for (std::size_t i = 0; i < test.references.size(); ++i) {
    const std::string path = folder / ("ref" + std::to_string(i) + ".png");
    ASSERT_TRUE(writeReference(path, test.references[i]));
    arguments.insert(arguments.end(), {"--expect", path});
  }
  arguments.insert(arguments.end(), test.options.begin(), test.options.end());
  const CheckRun run = runCheck(arguments);
  ASSERT_EQ(run.status, test.status) << run.output << run.error;

  const std::vector<std::string> matched = linesHolding(run.output, " matched after ");
  ASSERT_EQ(matched.size(), test.matched.size()) << run.output;
  for (std::size_t i = 0; i < matched.size(); ++i) EXPECT_EQ(matched[i], folder / test.matched[i]);

  const std::string failed = "ref" + std::to_string(test.matched.size());
  const std::vector<std::string> notSeen = linesHolding(run.error, ": not seen ");
  // Nothing but the references where every one was met.
  const std::vector<std::string> names = namesIn(folder.path());
  if (test.notSeen.empty()) {
    EXPECT_TRUE(notSeen.empty()) << run.error;
    for (const std::string& name : names)
      EXPECT_EQ(name.find(".png") == std::string::npos || name.starts_with("ref"), true) << name;
    return;
  }
  ASSERT_EQ(notSeen.size(), 1u) << run.error;
  EXPECT_EQ(notSeen[0], folder / test.notSeen);

  // The last picture, and the same dimmed with each differing pixel in magenta: exact, pixel by pixel.
  std::string error;
  const auto actual = decodePictures(folder / (failed + ".actual.png"), error);
  ASSERT_TRUE(actual) << error;
  const CodeCanvas& last =
      test.frames[test.lastShown < 0 ? test.frames.size() - 1 : static_cast<std::size_t>(test.lastShown)];
  EXPECT_TRUE(actual->front().pixels == coloursOf(last)) << "the .actual.png is not the last picture";
  const auto diff = decodePictures(folder / (failed + ".diff.png"), error);
  ASSERT_TRUE(diff) << error;
  const std::vector<std::uint32_t> wanted = coloursOf(test.references[test.matched.size()]);
  const std::vector<std::uint32_t> shown = coloursOf(last);
  ASSERT_EQ(diff->front().pixels.size(), shown.size());
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const std::uint32_t s = shown[at];
    const std::uint32_t dimmed = ((s >> 16 & 0xFF) / 3) << 16 | ((s >> 8 & 0xFF) / 3) << 8 | (s & 0xFF) / 3;
    const std::uint32_t expected = shown[at] != wanted[at] ? 0xFF00FF : dimmed;
    wrong += diff->front().pixels[at] != expected;
  }
  EXPECT_EQ(wrong, 0u) << "pixels of the .diff.png that are neither the dimmed picture nor marked where it differs";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCheckTable, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return info.param.name; });

// Refused before the device is ever opened: a script learns of a bad reference from the status.
TEST(ScreenCheck, AReferenceWithAColourOutsideThePaletteIsRefusedBeforeAnyPortOpens) {
  TempDir folder;
  std::vector<std::uint32_t> pixels = coloursOf(A, 40, 30);
  pixels[3 * 40 + 7] = 0x123456;
  pixels[20 * 40 + 1] = 0x010203;
  ASSERT_TRUE(writeRgbPng(folder / "odd.png", pixels, 40, 30));
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  ChildProcess program(MORQA_CAPTURE_PATH, noDisplay,
                       {"--no-window", "--port", device.portName(), "--expect", folder / "odd.png"});
  ASSERT_EQ(program.waitForExit(20s), 2) << program.standardError();
  EXPECT_FALSE(waitUntilOpened(device, 300ms)) << "the port was opened for a check that could not run";
  EXPECT_EQ(program.standardError(), "morqa-capture: --expect " + (folder / "odd.png") +
                                         ": pixel 7,3 is #123456, a colour not in the device's palette\n");
}

// What the program saves is a reference as it is: an indexed PNG of the device's palette.
TEST(ScreenCheck, APngTheProgramWroteIsAReferenceThatMeetsItsPicture) {
  TempDir folder;
  const CodeCanvas picture = withBlock(withBlock(C, {0, 0, 320, 1}, 0x01), {100, 100, 1, 1}, 0xEE);
  writeRawFile(folder / "line.raw", {wholeFrame(picture)}, 100'000, 0);
  const CheckRun saved = runCheck({"--no-window", "--play", folder / "line.raw", "--png-dir", folder / "png"});
  ASSERT_EQ(saved.status, 0) << saved.error;
  const std::vector<std::string> pngs = namesIn(folder / "png");
  ASSERT_EQ(pngs.size(), 1u);
  writeRawFile(folder / "other.raw", {wholeFrame(B), wholeFrame(picture)}, 100'000, 100'000);
  const CheckRun run =
      runCheck({"--no-window", "--play", folder / "other.raw", "--expect", folder / ("png/" + pngs[0])});
  EXPECT_EQ(run.status, 0) << run.output << run.error;
  EXPECT_EQ(linesHolding(run.output, "matched after").size(), 1u) << run.output;
}

// What ends the run first decides its status: a reference still waited for does not turn a stop
// signal or a device that went away into a pass.
TEST(ScreenCheck, ASignalOrTheDeviceGoingFirstEndsTheRunAsTheTableSays) {
  TempDir folder;
  ASSERT_TRUE(writeReference(folder / "a.png", A));
  for (const bool unplug : {false, true}) {
    SCOPED_TRACE(unplug ? "unplugged" : "SIGTERM");
    DeviceSide device;
    ASSERT_EQ(device.problem(), "");
    ChildProcess program(
        MORQA_CAPTURE_PATH, noDisplay,
        {"--no-window", "--port", device.portName(), "--expect", folder / "a.png", "--junit", folder / "report.xml"});
    ASSERT_TRUE(waitUntilOpened(device, 20s)) << program.standardError();
    ASSERT_TRUE(device.send(wholeFrame(B)));
    if (unplug)
      device.unplug();
    else
      kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), unplug ? 3 : 143) << program.standardError();
    const JunitReport read = readJunitReport(folder / "report.xml");
    ASSERT_TRUE(read.read) << read.error;
    ASSERT_EQ(read.cases.size(), 1u);
    EXPECT_EQ(read.cases[0].outcome, "failure");
    EXPECT_EQ(read.cases[0].message, folder / "a.png: not seen before the run ended");
  }
}

// The report a CI server reads: one test case per reference with its time, the failure's
// message as the program said it and the two pictures named.
TEST(ScreenCheck, TheJunitReportHoldsEachReferenceItsTimeAndTheFailure) {
  TempDir folder;
  writeRawFile(folder / "line.raw", {wholeFrame(B), wholeFrame(A), wholeFrame(C)}, 100'000, 100'000);
  ASSERT_TRUE(writeReference(folder / "a.png", A));
  ASSERT_TRUE(writeReference(folder / "b.png", B));
  ASSERT_TRUE(writeReference(folder / "c.png", C));
  const std::string report = folder / "report.xml";
  const CheckRun run =
      runCheck({"--no-window", "--play", folder / "line.raw", "--expect", folder / "a.png", "--expect",
                folder / "b.png", "--expect", folder / "c.png", "--junit", report, "--capture-dir", folder / "out"});
  ASSERT_EQ(run.status, 4) << run.output << run.error;
  const JunitReport read = readJunitReport(report);
  ASSERT_TRUE(read.read) << read.error;
  EXPECT_EQ(read.suiteCounts, "tests=3 failures=1 skipped=1");
  ASSERT_EQ(read.cases.size(), 3u);
  EXPECT_EQ(read.cases[0].name, folder / "a.png");
  EXPECT_EQ(read.cases[0].outcome, "passed");
  EXPECT_EQ(read.cases[1].outcome, "failure");
  EXPECT_EQ(read.cases[2].outcome, "skipped");
  for (const JunitTestCase& test : read.cases) EXPECT_GE(test.seconds, 0) << test.name;
  const std::vector<std::string> said = linesHolding(run.error, ": not seen ");
  ASSERT_EQ(said.size(), 1u) << run.error;
  EXPECT_EQ(read.cases[1].message, said[0]);
  EXPECT_NE(read.cases[1].details.find(folder / "out/b.actual.png"), std::string::npos) << read.cases[1].details;
  EXPECT_NE(read.cases[1].details.find(folder / "out/b.diff.png"), std::string::npos) << read.cases[1].details;
  std::string error;
  EXPECT_TRUE(decodePictures(folder / "out/b.actual.png", error)) << error;
}

}  // namespace
