// The capture of the Windows viewer under Wine: its files are written through Windows' own calls
// into a folder of this machine (Wine's drive Z: is the root), and read back here by Pillow.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/window_captions.h"
#include "window_test_fixture.h"
#include "wine_viewer.h"

namespace {

using namespace std::chrono_literals;

// The program's name for a path of this machine, written as it prints it (with backslashes), and back.
std::string underWine(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}
std::string fromWine(const std::string& path) {
  std::string unix = path.rfind("Z:", 0) == 0 ? path.substr(2) : path;
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

// The lines of a text, without the CR the Windows C runtime ends each with.
std::vector<std::string> windowsLinesOf(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// Takes the connection's statistics line out of `lines`: printed by the main thread when the
// connection ends, it may come before or after the writers' lines. Empty when there is not exactly one.
std::string takeStatistics(std::vector<std::string>& lines) {
  const auto isStatistics = [](const std::string& line) { return line.rfind("COM1: ", 0) == 0; };
  if (std::count_if(lines.begin(), lines.end(), isStatistics) != 1) return "";
  const auto found = std::find_if(lines.begin(), lines.end(), isStatistics);
  std::string statistics = *found;
  lines.erase(found);
  return statistics;
}

// A headless run's own start and end lines ("Capturing from ...", "Captured ...").
void dropRunLines(std::vector<std::string>& lines) {
  std::erase_if(lines, [](const std::string& line) {
    return line.rfind("Capturing from ", 0) == 0 || line.rfind("Captured ", 0) == 0;
  });
}

std::string differencesFrom(const DecodedFrame& frame, const std::vector<std::uint32_t>& expected) {
  return differences(Screenshot{frame.width, frame.height, frame.pixels}, expected);
}

std::vector<DecodedFrame> decoded(const std::string& path) {
  std::string error;
  auto frames = decodePictures(path, error);
  EXPECT_TRUE(frames) << error;
  return frames ? *frames : std::vector<DecodedFrame>{};
}

// The next whole line of `output()` after the `seen` lines there were.
template <typename Output>
std::string nextLine(Output output, std::size_t& seen) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    const std::string text = output();
    const auto lines = windowsLinesOf(text);
    const bool whole = !text.empty() && text.back() == '\n';
    if (lines.size() > seen && (whole || lines.size() > seen + 1)) return lines[seen++];
    if (std::chrono::steady_clock::now() > until) return "<no line after " + std::to_string(seen) + ">";
    std::this_thread::sleep_for(20ms);
  }
}

// Frames of a few dozen codes: Wine's serial layer moves about 4 kB/s.
class WineCaptureTest : public WineViewerTest {
 protected:
  void send(unsigned width, unsigned height, unsigned seed) {
    const auto codes = patternCodes(std::size_t{width} * height, seed);
    ASSERT_TRUE(device.send(wireFrame(width, height, codes)));
    model.feed(width, height, codes);
    pictures.push_back(model.pixels);
  }

  void connectAtStart(std::vector<std::string> arguments, bool fromConsole = false) {
    arguments.insert(arguments.begin(), {"--port", "1"});
    if (fromConsole)
      startFromConsole(arguments);
    else
      start(arguments);
    if (HasFatalFailure()) return;
    ASSERT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
    ASSERT_TRUE(waitUntilOpened(device, 10s));
  }

  std::string nextOutputLine(std::size_t& seen) {
    return nextLine([&] { return process->standardOutput(); }, seen);
  }

  // Lines of standard output before the capture's: the port listing (the line's rate, then one
  // line per key), once it names the last key.
  std::size_t listingLines() {
    std::size_t seen = 0;
    for (int line = 0; line <= 8; ++line) nextOutputLine(seen);
    return seen;
  }

  DeviceSide device;
  WinePort port{1, terminalPathOf(device)};
  TempDir folder;
  ScreenModel model;
  std::vector<std::vector<std::uint32_t>> pictures;
};

TEST_F(WineCaptureTest, ScreenshotKeyWritesTheWindowsPicturePixelForPixelAndNeverOverwrites) {
  connectAtStart({"--capture-dir", underWine(folder.path())});
  std::size_t seen = listingLines();
  send(16, 8, 1);
  send(5, 5, 2);
  ASSERT_EQ(waitUntilWindowShows(model.pixels), "");

  press("s");
  const std::string first = nextOutputLine(seen);
  EXPECT_EQ(first.rfind(underWine(folder / "morqa-"), 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".png");
  const auto shot = decoded(fromWine(first));
  ASSERT_EQ(shot.size(), 1u);
  EXPECT_EQ(differencesFrom(shot[0], model.pixels), "");
  EXPECT_EQ(differences(clientAreaOf(screenshotOf(window)), shot[0].pixels), "")
      << "the PNG is not what the window shows";

  press("s");
  const std::string second = nextOutputLine(seen);
  EXPECT_NE(second, first);
  for (const std::string& path : {first, second}) {
    const auto frames = decoded(fromWine(path));
    ASSERT_EQ(frames.size(), 1u) << path;
    EXPECT_EQ(differencesFrom(frames[0], model.pixels), "") << path;
  }
  EXPECT_EQ(namesIn(folder.path()).size(), 2u) << "a temporary file was left behind";

  press("Escape");
  expectExitStatus(0);
  EXPECT_EQ(process->standardError(), "");
}

// The folder is checked (and made) at start-up; one that goes while the viewer runs is one line.
TEST_F(WineCaptureTest, FolderRemovedWhileRunningGivesOneLineWithTheSystemsReasonAndTheViewerGoesOn) {
  const std::string missing = underWine(folder / "shots");
  connectAtStart({"--capture-dir", missing});
  ASSERT_TRUE(std::filesystem::is_directory(folder / "shots")) << "--capture-dir was not made";
  std::filesystem::remove(folder / "shots");
  send(16, 8, 8);
  ASSERT_EQ(waitUntilWindowShows(model.pixels), "");
  press("s");
  const std::string error = standardErrorOnceALineIsWritten();
  const std::string start = "Screenshot not saved: " + missing + ": ";
  EXPECT_EQ(error.rfind(start, 0), 0u) << error;
  EXPECT_GT(error.size(), start.size() + 2) << "the system's reason is missing";
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not exactly one line: " << error;
  send(5, 5, 9);
  EXPECT_EQ(waitUntilWindowShows(model.pixels), "") << "the viewer stopped drawing";
  press("Escape");
  expectExitStatus(1);
}

// Killed while a frame's bytes are still coming: the file is whole, with the frames before it.
TEST_F(WineCaptureTest, RecordingKilledInsideAFrameReadsAsTheWholeFramesBefore) {
  const std::string file = folder / "killed.gif";
  connectAtStart({"--record", underWine(file)});
  // A few ticks apart, so that each frame is an image of its own.
  send(16, 8, 10);
  std::this_thread::sleep_for(100ms);
  send(5, 5, 11);
  ASSERT_EQ(waitForDecodedFrames(file, 2, 20000), 2u);
  const auto half = wireFrame(16, 8, patternCodes(16 * 8, 12));
  ASSERT_TRUE(device.send({half.begin(), half.begin() + static_cast<std::ptrdiff_t>(half.size() / 2)}));
  std::this_thread::sleep_for(300ms);  // time for the half frame to reach the program
  kill(process->pid(), SIGKILL);
  ASSERT_TRUE(process->waitForExit(20s).has_value());
  const auto frames = decoded(file);
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(differencesFrom(frames[i], pictures[i]), "") << "frame " << i;
}

TEST_F(WineCaptureTest, HeadlessCaptureWritesEveryFrameAsAPngWithNoDisplayAndEnds) {
  const std::string shots = folder / "shots";
  ChildProcess headless(MORQA_WINE_RUN, {"MORQA_WINE_DISPLAY"},
                        {MORQA_WINE_DIR, MORQA_CAPTURE_EXE, "--no-window", "--port", "1", "--frames", "2", "--png-dir",
                         underWine(shots), "--verbose"});
  ASSERT_TRUE(waitUntilOpened(device, 60s)) << headless.standardError();
  send(16, 8, 3);
  send(7, 3, 4);
  const auto status = headless.waitForExit(60s);
  ASSERT_TRUE(status.has_value()) << "still running after two frames";
  EXPECT_EQ(*status, 0) << headless.standardError();
  EXPECT_EQ(headless.standardError(), "");

  auto lines = windowsLinesOf(headless.standardOutput());
  EXPECT_EQ(takeStatistics(lines).rfind("COM1: 2 frames, 0 not whole, 159 bytes in ", 0), 0u);
  dropRunLines(lines);
  ASSERT_EQ(lines.size(), 2u) << headless.standardOutput();
  EXPECT_EQ(namesIn(shots).size(), 2u) << "a temporary file was left behind";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(underWine(shots + "/morqa-"), 0), 0u) << lines[i];
    const auto frames = decoded(fromWine(lines[i]));
    ASSERT_EQ(frames.size(), 1u) << lines[i];
    EXPECT_EQ(differencesFrom(frames[0], pictures[i]), "") << "frame " << i;
  }
}

// Without a window SDL has no part in it: Ctrl+C in the console it was started from reaches the
// program's own stop handling alone, which finishes the recording and reports the interrupt as a
// shell would (128 + SIGINT), through cmd to whoever started it.
TEST_F(WineCaptureTest, HeadlessRecordingInterruptedByControlCEndsWholeWithItsStatus) {
  const std::string file = folder / "cut.gif";
  // With the display all the same: cmd's console would otherwise start Wine's desktop process
  // without one, and it keeps that for every window after.
  ChildProcess headless(MORQA_WINE_RUN, {},
                        {MORQA_WINE_DIR, "cmd", "/c", windowsPathOf(MORQA_CAPTURE_EXE), "--no-window", "--port", "1",
                         "--frames", "3", "--record", underWine(file)});
  ASSERT_TRUE(waitUntilOpened(device, 60s)) << headless.standardError();
  send(16, 8, 7);
  ASSERT_EQ(waitForDecodedFrames(file, 1, 20000), 1u);
  const pid_t program = wineProcessOf(windowsPathOf(MORQA_CAPTURE_EXE), 10s);
  ASSERT_GT(program, 0) << "the program's own process is not to be found";
  kill(program, SIGINT);
  const auto status = headless.waitForExit(30s);
  ASSERT_TRUE(status.has_value()) << "still running after Ctrl+C";
  EXPECT_EQ(*status, 128 + SIGINT) << headless.standardError();
  EXPECT_EQ(headless.standardError(), "morqa-capture: stopped after 1 of 3 frames\r\n");
  auto lines = windowsLinesOf(headless.standardOutput());
  EXPECT_EQ(takeStatistics(lines).rfind("COM1: 1 frame, 0 not whole, 133 bytes in ", 0), 0u);
  dropRunLines(lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Recording to " + underWine(file), "Recorded 1 frame to " + underWine(file)}));
  const auto frames = decoded(file);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(differencesFrom(frames[0], pictures[0]), "");
}

// How the program is asked to end. Ctrl+C is what Wine makes of SIGINT for a Windows program
// attached to a console (one started from Explorer has none); in a window SDL's own handler may
// turn it into the close request first.
enum class End { Escape, CloseRequest, ControlC };

class WineRecordingTest : public WineCaptureTest, public ::testing::WithParamInterface<End> {};

TEST_P(WineRecordingTest, RecordOptionGivesAGifOfExactlyTheFramesShown) {
  const std::string file = folder / "run.gif";
  // Ctrl+C comes from a console: the program started from Explorer has none.
  connectAtStart({"--record", underWine(file)}, GetParam() == End::ControlC);
  std::size_t seen = listingLines();
  send(16, 8, 5);
  std::this_thread::sleep_for(100ms);
  send(5, 5, 6);
  ASSERT_EQ(waitUntilWindowShows(model.pixels), "");
  EXPECT_EQ(nextOutputLine(seen), "Recording to " + underWine(file));
  // A whole GIF after every frame, while the program still runs.
  ASSERT_EQ(waitForDecodedFrames(file, 2, 20000), 2u);

  switch (GetParam()) {
    case End::Escape:
      press("Escape");
      break;
    case End::CloseRequest:
      sendCloseRequest(window);
      break;
    case End::ControlC:
      kill(programPid, SIGINT);
      break;
  }
  // The connection's statistics line is the main thread's and may come before the recorder's.
  std::string line = nextOutputLine(seen);
  if (isStatisticsLine(line)) line = nextOutputLine(seen);
  EXPECT_EQ(line, "Recorded 2 frames to " + underWine(file));
  expectExitStatus(0);
  EXPECT_TRUE(waitUntilHungUp(device, 10s));
  EXPECT_EQ(process->standardError(), "");
  const auto frames = decoded(file);
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(differencesFrom(frames[i], pictures[i]), "") << "frame " << i;
}

std::string endName(const ::testing::TestParamInfo<End>& info) {
  static const char* const names[] = {"Escape", "CloseRequest", "ControlC"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, WineRecordingTest, ::testing::Values(End::Escape, End::CloseRequest, End::ControlC),
                         endName);

}  // namespace
