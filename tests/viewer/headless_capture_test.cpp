// The real program with --no-window against a pseudo-terminal playing the device, with no display
// at all: SDL's video, if it were touched, could not start (SDL_VIDEODRIVER names no driver).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/linux/device_line.h"
#include "tools/support/pseudo_terminal.h"
#include "tools/wire_frame.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

std::string differencesFrom(const DecodedFrame& frame, const std::vector<std::uint32_t>& expected) {
  if (frame.width != 320 || frame.height != 240)
    return "picture is " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
  std::size_t wrong = 0, first = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (frame.pixels[i] != expected[i] && wrong++ == 0) first = i;
  if (wrong == 0) return "";
  char detail[160];
  std::snprintf(detail, sizeof detail, "%zu pixels differ; first at %zu,%zu: 0x%06X instead of 0x%06X", wrong,
                first % 320, first / 320, frame.pixels[first], expected[first]);
  return detail;
}

std::vector<DecodedFrame> decoded(const std::string& path) {
  std::string error;
  auto frames = decodePictures(path, error);
  EXPECT_TRUE(frames) << error;
  return frames ? *frames : std::vector<DecodedFrame>{};
}

bool isRunLine(const std::string& line) { return line.starts_with("Capturing from ") || line.starts_with("Captured "); }

// What the captures print: the lines of a connection and the run's start and end lines left out.
std::vector<std::string> fileLinesOf(const std::string& output) {
  std::vector<std::string> lines = captureLinesOf(output);
  std::erase_if(lines, isRunLine);
  return lines;
}

struct SentFrame {
  unsigned width, height;
  std::vector<std::uint8_t> codes;
};

// A full frame, a smaller one, a clamped one and a short one, each changing the picture.
std::vector<SentFrame> knownSequence() {
  return {{320, 240, patternCodes(320 * 240, 1)},
          {100, 50, patternCodes(100 * 50, 2)},
          {400, 300, patternCodes(400 * 300, 3)},
          {320, 240, patternCodes(320 * 100, 4)}};
}

class HeadlessCapture : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--no-window", "--port", device.portName()});
    program = std::make_unique<ChildProcess>(MORQA_CAPTURE_PATH, noDisplay, args);
    ASSERT_TRUE(waitUntilOpened(device, 20s)) << program->standardError();
  }

  void send(const SentFrame& frame) {
    ASSERT_TRUE(device.send(wireFrame(frame.width, frame.height, frame.codes)));
    model.feed(frame.width, frame.height, frame.codes);
    pictures.push_back(model.pixels);
  }

  int exitStatus() {
    const auto status = program->waitForExit(30s);
    EXPECT_TRUE(status) << "still running";
    return status.value_or(-1);
  }

  // Each frame of the file is the picture after the frame sent at the same place.
  void expectFramesAre(const std::vector<DecodedFrame>& frames, std::size_t count) {
    ASSERT_EQ(frames.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(differencesFrom(frames[i], pictures[i]), "") << "frame " << i;
  }

  DeviceSide device;
  TempDir folder;
  ScreenModel model;
  std::vector<std::vector<std::uint32_t>> pictures;  // after each frame sent
  std::unique_ptr<ChildProcess> program;
};

TEST_F(HeadlessCapture, FramesLimitWritesThatManyPngsEqualToTheFramesAndExits0) {
  start({"--frames", "3", "--png-dir", folder / "shots", "--verbose"});
  const auto sequence = knownSequence();
  for (std::size_t i = 0; i < 3; ++i) send(sequence[i]);
  // One too many; the program may have gone before it is all out.
  device.send(wireFrame(sequence[3].width, sequence[3].height, sequence[3].codes), 2s);
  EXPECT_EQ(exitStatus(), 0) << program->standardError();
  EXPECT_EQ(program->standardError(), "");

  // With --verbose one path per line, in the order of the frames, numbered from 1 under one stem.
  const std::vector<std::string> paths = fileLinesOf(program->standardOutput());
  ASSERT_EQ(paths.size(), 3u) << program->standardOutput();
  const std::string stem = paths[0].substr(0, paths[0].size() - std::string("000001.png").size());
  EXPECT_EQ(stem.rfind(folder / "shots/morqa-", 0), 0u) << stem;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i], stem + "00000" + std::to_string(i + 1) + ".png");
    const auto frames = decoded(paths[i]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(differencesFrom(frames[0], pictures[i]), "") << paths[i];
  }
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(namesIn(folder / "shots").size(), 3u);
}

// Frames that come in one burst, far faster than the run can stop reading: the fan-out itself lets
// no frame past the limit, into the PNGs or into the recording, whose last picture is the second.
TEST_F(HeadlessCapture, FramesLimitHoldsForABurstOfMoreFrames) {
  start({"--frames", "2", "--png-dir", folder / "shots", "--verbose", "--record", folder / "run.gif"});
  std::vector<std::uint8_t> burst;
  for (unsigned i = 0; i < 8; ++i) {
    const SentFrame frame{8, 4, patternCodes(8 * 4, 30 + i)};
    const auto wire = wireFrame(frame.width, frame.height, frame.codes);
    burst.insert(burst.end(), wire.begin(), wire.end());
    model.feed(frame.width, frame.height, frame.codes);
    pictures.push_back(model.pixels);
  }
  ASSERT_TRUE(device.send(burst));
  EXPECT_EQ(exitStatus(), 0) << program->standardError();
  std::vector<std::string> pngs = fileLinesOf(program->standardOutput());
  std::erase_if(pngs, [](const std::string& line) { return !line.ends_with(".png"); });
  EXPECT_EQ(pngs.size(), 2u) << program->standardOutput();
  EXPECT_EQ(namesIn(folder / "shots").size(), 2u);
  const auto images = decoded(folder / "run.gif");
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(differencesFrom(images.back(), pictures[1]), "") << "the recording's last picture is not the second";
}

class HeadlessBaudRate : public HeadlessCapture, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(HeadlessBaudRate, OpensThePortAtTheRateGivenAndSaysItInTheStatistics) {
  const std::string baud = std::to_string(GetParam());
  start({"--baud", baud, "--frames", "1", "--png-dir", folder.path(), "--verbose"});
  // The port is set up just after it is opened.
  eventually([&] { return speedOf(device) && speedOf(device)->output == GetParam(); });
  const std::optional<LineSpeed> speed = speedOf(device);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->output, GetParam());
  EXPECT_EQ(speed->input, GetParam());
  send(knownSequence()[0]);
  EXPECT_EQ(exitStatus(), 0) << program->standardError();
  const std::vector<std::string> lines = linesOf(program->standardOutput());
  const auto statistics = std::find_if(lines.begin(), lines.end(), isStatisticsLine);
  ASSERT_NE(statistics, lines.end()) << program->standardOutput();
  EXPECT_TRUE(statistics->ends_with(" kB/s at " + baud + " baud)")) << *statistics;
  const std::vector<std::string> paths = fileLinesOf(program->standardOutput());
  ASSERT_EQ(paths.size(), 1u) << program->standardOutput();
  expectFramesAre(decoded(paths[0]), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, HeadlessBaudRate, ::testing::Values(921600u, 250000u),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

TEST_F(HeadlessCapture, AnAbsentPortGivesOneLineAndStatus1) {
  ChildProcess absent(MORQA_CAPTURE_PATH, noDisplay, {"--no-window", "--port", "/nonexistent/ttyACM9", "--frames=1"});
  const auto status = absent.waitForExit(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(absent.standardError(), "/nonexistent/ttyACM9: No such file or directory\n");
  EXPECT_EQ(absent.standardOutput(), "");
}

TEST_F(HeadlessCapture, APngFolderThatCannotBeMadeIsRefusedWithStatus2BeforeThePortIsOpened) {
  std::ofstream(folder / "missing") << "a file where a folder should be";
  ChildProcess refused(MORQA_CAPTURE_PATH, noDisplay,
                       {"--no-window", "--port", device.portName(), "--png-dir", folder / "missing/shots"});
  const auto status = refused.waitForExit(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 2);
  const std::string error = refused.standardError();
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_NE(error.find(folder / "missing/shots"), std::string::npos) << error;
  EXPECT_EQ(refused.standardOutput(), "");
  EXPECT_FALSE(waitUntilOpened(device, 100ms));
}

TEST_F(HeadlessCapture, DeviceHangingUpBeforeTheFramesGivesStatus3WithItsFrameWritten) {
  start({"--frames=5", "--png-dir", folder.path(), "--record", folder / "run.gif", "--verbose"});
  send(knownSequence()[0]);
  // The device goes once its frame is in (its PNG's path is printed).
  eventually([&] { return program->standardOutput().find(".png\n") != std::string::npos; }, 20s);
  device.unplug();
  EXPECT_EQ(exitStatus(), 3);
  EXPECT_EQ(program->standardError(), "morqa-capture: the device went away after 1 of 5 frames\n");

  // The recorder and the PNG writer each have their own thread: their lines may interleave.
  std::vector<std::string> lines = fileLinesOf(program->standardOutput());
  ASSERT_EQ(lines.size(), 3u) << program->standardOutput();
  const auto png =
      std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with(".png"); });
  ASSERT_NE(png, lines.end());
  expectFramesAre(decoded(*png), 1);
  lines.erase(png);
  EXPECT_EQ(lines, (std::vector<std::string>{"Recording to " + folder / "run.gif",
                                             "Recorded 1 frame to " + folder / "run.gif"}));
  expectFramesAre(decoded(folder / "run.gif"), 1);
  // The connection's statistics line, once, with its one frame.
  const std::vector<std::string> all = linesOf(program->standardOutput());
  const auto statistics = std::find_if(all.begin(), all.end(), isStatisticsLine);
  ASSERT_NE(statistics, all.end()) << program->standardOutput();
  EXPECT_NE(statistics->find(": 1 frame, 0 not whole, "), std::string::npos) << *statistics;
  EXPECT_EQ(std::count_if(all.begin(), all.end(), isStatisticsLine), 1);
}

TEST_F(HeadlessCapture, RecordingHoldsExactlyTheWindowsPicturesWithTheirDelays) {
  const std::string file = folder / "known.gif";
  start({"--frames=4", "--record", file});
  const auto sequence = knownSequence();
  // Each frame's end byte goes alone, once the program has had a pause (long against GIF's 10 ms
  // ticks) to take the rest: the frame then arrives when the test sends that byte, however slowly
  // a sanitizer build decodes. The last frame's time runs to the recording's end.
  const std::vector<std::chrono::milliseconds> pauses = {150ms, 420ms, 60ms, 100ms};
  std::vector<std::chrono::steady_clock::time_point> sentAt;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SentFrame& frame = sequence[i];
    auto bytes = wireFrame(frame.width, frame.height, frame.codes);
    bytes.pop_back();
    ASSERT_TRUE(device.send(bytes));
    std::this_thread::sleep_for(pauses[i]);
    ASSERT_TRUE(device.send({0xFF}));
    sentAt.push_back(std::chrono::steady_clock::now());
    model.feed(frame.width, frame.height, frame.codes);
    pictures.push_back(model.pixels);
  }
  EXPECT_EQ(exitStatus(), 0) << program->standardError();
  EXPECT_EQ(fileLinesOf(program->standardOutput()),
            (std::vector<std::string>{"Recording to " + file, "Recorded 4 frames to " + file}));

  const auto frames = decoded(file);
  expectFramesAre(frames, 4);
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    const auto sent = std::chrono::duration_cast<std::chrono::milliseconds>(sentAt[i + 1] - sentAt[i]).count();
    // Images stand at the ends of 20 ms ticks, and the last one at the start of the end's own tick:
    // up to a tick at each end of a delay, and a little for when the test and the program ran.
    EXPECT_NEAR(frames[i].durationMs, sent, 50) << "frame " << i;
    EXPECT_EQ(frames[i].durationMs % 20, 0) << "frame " << i << " is no whole number of ticks";
  }
}

// Whatever moment the program is killed at, the file reads as the whole frames recorded before.
struct KillPoint {
  const char* name;
  std::size_t wholeFrames;  // sent and seen in the file before the kill
  bool partOfTheNext;       // half of one more frame's bytes sent just before the kill
};

class KilledRecording : public HeadlessCapture, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledRecording, ReadsAsTheWholeFramesBeforeTheKill) {
  const KillPoint& point = GetParam();
  const std::string file = folder / "killed.gif";
  start({"--record", file});
  // A few ticks apart: each frame an image of its own.
  for (std::size_t i = 0; i < point.wholeFrames; ++i) {
    if (i != 0) std::this_thread::sleep_for(60ms);
    send({160, 120, patternCodes(160 * 120, static_cast<unsigned>(i))});
  }
  ASSERT_EQ(waitForDecodedFrames(file, point.wholeFrames, 20000), point.wholeFrames);
  if (point.partOfTheNext) {
    const auto bytes = wireFrame(160, 120, patternCodes(160 * 120, 99));
    ASSERT_TRUE(device.send({bytes.begin(), bytes.begin() + bytes.size() / 2}));
  }
  kill(program->pid(), SIGKILL);
  EXPECT_EQ(exitStatus(), 128 + SIGKILL);
  expectFramesAre(decoded(file), point.wholeFrames);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRecording,
                         ::testing::Values(KillPoint{"AfterTheFirstFrame", 1, false},
                                           KillPoint{"BetweenFrames", 3, false},
                                           KillPoint{"InTheMiddleOfAFrame", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessCapture, KilledWhileFramesPourInReadsAsAWholePrefixOfThem) {
  // Kills that land while the recorder writes: the file must end at a whole frame every time.
  for (const int afterFrames : {2, 5, 9, 14}) {
    SCOPED_TRACE("killed after " + std::to_string(afterFrames) + " frames in the file");
    DeviceSide line;
    TempDir scratch;
    const std::string file = scratch / "flood.gif";
    ChildProcess recorder(MORQA_CAPTURE_PATH, noDisplay, {"--no-window", "--port", line.portName(), "--record", file});
    ASSERT_TRUE(waitUntilOpened(line, 20s));
    ScreenModel flood;
    std::vector<std::vector<std::uint32_t>> shown;
    std::atomic<bool> stop{false};
    std::vector<SentFrame> frames;
    for (unsigned i = 0; i < 40; ++i) {
      const unsigned width = 40 + (i * 37) % 280, height = 30 + (i * 53) % 210;
      frames.push_back({width, height, patternCodes(std::size_t{width} * height, i)});
      flood.feed(width, height, frames.back().codes);
      shown.push_back(flood.pixels);
    }
    // About a tick apart, so that most frames are images of their own and some merge.
    std::thread device([&] {
      for (const SentFrame& frame : frames) {
        if (stop.load() || !line.send(wireFrame(frame.width, frame.height, frame.codes), 2s)) return;
        std::this_thread::sleep_for(25ms);
      }
    });
    ASSERT_GE(waitForDecodedFrames(file, static_cast<std::size_t>(afterFrames), 20000),
              static_cast<std::size_t>(afterFrames));
    kill(recorder.pid(), SIGKILL);
    recorder.waitForExit(10s);
    // With the program gone nobody holds the line, so the device's sending fails at once.
    stop.store(true);
    device.join();
    const auto read = decoded(file);
    ASSERT_GE(read.size(), static_cast<std::size_t>(afterFrames));
    // Each image is a picture the window showed, in their order (frames of one tick merge).
    std::size_t next = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
      while (next < shown.size() && !differencesFrom(read[i], shown[next]).empty()) ++next;
      ASSERT_LT(next, shown.size()) << "image " << i << " is no picture the window showed, in order";
      ++next;
    }
  }
}

TEST_F(HeadlessCapture, StopSignalEndsTheRecordingAndExits0WithoutAFrameLimit) {
  const std::string file = folder / "stopped.gif";
  start({"--record", file});
  send(knownSequence()[0]);
  send(knownSequence()[1]);
  ASSERT_EQ(waitForDecodedFrames(file, 2, 20000), 2u);
  kill(program->pid(), SIGTERM);
  EXPECT_EQ(exitStatus(), 0) << program->standardError();
  EXPECT_EQ(fileLinesOf(program->standardOutput()),
            (std::vector<std::string>{"Recording to " + file, "Recorded 2 frames to " + file}));
  expectFramesAre(decoded(file), 2);
}

// Every way a windowless recording ends leaves a whole file that ends on the last picture taken,
// however close to the end the picture changed: right before it, one picture goes and the one
// before comes back a tick later, so the end's own tick may bring back what the file shows while
// the tick before left another picture. The frame PNGs say when the program has taken a frame.
enum class RecordingEnding { Interrupt, Terminate, Unplug, FrameLimit };

struct RecordingEndCase {
  const char* name;
  RecordingEnding ending;
  int status;
  std::string error;
};

class HeadlessRecordingEnd : public HeadlessCapture, public ::testing::WithParamInterface<RecordingEndCase> {};

TEST_P(HeadlessRecordingEnd, EndsTheRecordingWholeOnTheLastPicture) {
  const RecordingEndCase& c = GetParam();
  const std::string file = folder / "run.gif";
  std::vector<std::string> args = {"--record", file, "--png-dir", folder / "shots", "--verbose"};
  if (c.ending == RecordingEnding::FrameLimit) args.insert(args.end(), {"--frames", "4"});
  start(args);
  send({320, 240, patternCodes(320 * 240, 1)});
  send({50, 200, patternCodes(50 * 200, 2)});
  ASSERT_EQ(waitForDecodedFrames(file, 2, 20000), 2u);
  // Within the second frame's rectangle: sent again, it brings back the second picture.
  send({30, 30, patternCodes(30 * 30, 3)});
  std::this_thread::sleep_for(20ms);
  send({50, 200, patternCodes(50 * 200, 2)});
  const auto pngsListed = [&] {
    const std::vector<std::string> lines = fileLinesOf(program->standardOutput());
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with(".png"); });
  };
  // An unplug drops what the line still holds: it too waits until the last frame is taken.
  if (c.ending != RecordingEnding::FrameLimit) {
    ASSERT_TRUE(eventually([&] { return pngsListed() == 4; }, 20s)) << program->standardOutput();
  }
  if (c.ending == RecordingEnding::Unplug) device.unplug();
  if (c.ending == RecordingEnding::Interrupt) kill(program->pid(), SIGINT);
  if (c.ending == RecordingEnding::Terminate) kill(program->pid(), SIGTERM);
  EXPECT_EQ(exitStatus(), c.status);
  EXPECT_EQ(program->standardError(), c.error);

  // Every image loaded; the pictures taken in order, the last one last. The picture that stood
  // for a moment is in the file when it stood at a tick's end.
  const auto frames = decoded(file);
  std::vector<std::string> lines = fileLinesOf(program->standardOutput());
  std::erase_if(lines, [](const std::string& line) { return line.ends_with(".png"); });
  EXPECT_EQ(lines, (std::vector<std::string>{"Recording to " + file,
                                             "Recorded " + std::to_string(frames.size()) + " frames to " + file}));
  ASSERT_TRUE(frames.size() == 2 || frames.size() == 4) << frames.size() << " images";
  const std::vector<std::size_t> stored =
      frames.size() == 2 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0, 1, 2, 3};
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(differencesFrom(frames[i], pictures[stored[i]]), "") << "frame " << i;
  EXPECT_EQ(differencesFrom(frames.back(), model.pixels), "") << "the last image is not the last picture taken";
}

INSTANTIATE_TEST_SUITE_P(Ways, HeadlessRecordingEnd,
                         ::testing::Values(RecordingEndCase{"Interrupt", RecordingEnding::Interrupt, 0, ""},
                                           RecordingEndCase{"Terminate", RecordingEnding::Terminate, 0, ""},
                                           RecordingEndCase{"Unplug", RecordingEnding::Unplug, 3,
                                                            "morqa-capture: the device went away after 4 frames\n"},
                                           RecordingEndCase{"FrameLimit", RecordingEnding::FrameLimit, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessCapture, StopSignalBeforeTheFrameLimitIsNoSuccess) {
  start({"--frames=3", "--png-dir", folder.path(), "--verbose"});
  send(knownSequence()[0]);
  eventually([&] { return program->standardOutput().find(".png\n") != std::string::npos; }, 20s);
  kill(program->pid(), SIGINT);
  EXPECT_EQ(exitStatus(), 128 + SIGINT);
  EXPECT_EQ(program->standardError(), "morqa-capture: stopped after 1 of 3 frames\n");
  EXPECT_EQ(fileLinesOf(program->standardOutput()).size(), 1u);
}

TEST_F(HeadlessCapture, AWriterThatFallsBehindHoldsTheLineAndLosesNoFrame) {
  // Every write of the program made 50 ms slower (strace's fault injection): while the recording
  // writes an image, full frames keep coming as fast as the line takes them, its queue of 32
  // fills, and without a hold on the line the frames after it would be dropped.
  constexpr std::size_t frames = 60;
  const std::string file = folder / "slow.gif";
  // A sanitizer build's leak check cannot run under ptrace: here it is left out.
  std::vector<std::string> environment = noDisplay;
  environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  program = std::make_unique<ChildProcess>(
      "/usr/bin/strace", environment,
      std::vector<std::string>{"-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                               "inject=pwrite64:delay_exit=50000", MORQA_CAPTURE_PATH, "--no-window", "--port",
                               device.portName(), "--frames", std::to_string(frames), "--record", file});
  ASSERT_TRUE(waitUntilOpened(device, 20s)) << program->standardError();
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < frames; ++i) {
    const SentFrame frame{320, 240, patternCodes(320 * 240, static_cast<unsigned>(i))};
    const auto bytes = wireFrame(frame.width, frame.height, frame.codes);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    model.feed(frame.width, frame.height, frame.codes);
  }
  ASSERT_TRUE(device.send(stream, 60s));
  const auto status = program->waitForExit(60s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 0) << program->standardError();
  // Nothing dropped, nothing said about it; frames that came within one tick of the recording
  // are one image, so the file ends at the last frame's picture.
  EXPECT_EQ(program->standardError(), "");
  const std::vector<std::string> lines = fileLinesOf(program->standardOutput());
  ASSERT_EQ(lines.size(), 2u) << program->standardOutput();
  EXPECT_EQ(lines[0], "Recording to " + file);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("Recorded [0-9]+ frames? to " + file))) << lines[1];
  const auto read = decoded(file);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(differencesFrom(read.back(), model.pixels), "");
}

// A terminal for the program's standard output and error, on a line left raw so that what the
// program writes arrives as it is: what it shows is read from the master.
class TerminalScreen {
 public:
  TerminalScreen() {
    // Wide enough for the whole status line: a narrower terminal gets it cut to its width.
    const winsize size{1, 200, 0, 0};
    ioctl(terminal.masterFd(), TIOCSWINSZ, &size);
  }

  const std::string& path() const { return terminal.slavePath(); }

  // Everything written so far.
  std::string shown() {
    char buffer[4096];
    for (pollfd ready{terminal.masterFd(), POLLIN, 0}; poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);) {
      const ssize_t got = read(terminal.masterFd(), buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  PseudoTerminal terminal;
  std::string text;
};

constexpr const char* clearLine = "\r\033[K";

// The terminal's text cut at each clearing of the line: a status line is drawn as a clearing and
// the line; any other line the program prints must come after a clearing, never behind a status.
std::vector<std::string> piecesOf(const std::string& shown) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = shown.find(clearLine, from)) != std::string::npos; from = at + 4)
    pieces.push_back(shown.substr(from, at - from));
  pieces.push_back(shown.substr(from));
  return pieces;
}

TEST_F(HeadlessCapture, OnATerminalOneStatusLineIsRewrittenClearedForEveryMessageAndAtTheEnd) {
  TerminalScreen screen;
  ASSERT_NE(screen.path(), "");
  const std::string file = folder / "run.gif";
  program = std::make_unique<ChildProcess>(
      "/bin/sh", noDisplay,
      std::vector<std::string>{"-c", "exec >\"$0\" 2>&1; exec \"$@\"", screen.path(), MORQA_CAPTURE_PATH, "--no-window",
                               "--port", device.portName(), "--frames", "4", "--png-dir", folder / "shots", "--record",
                               file});
  ASSERT_TRUE(waitUntilOpened(device, 20s));
  // Status lines with no frame yet, then the recording's first line while one is shown.
  std::this_thread::sleep_for(700ms);
  for (const SentFrame& frame : knownSequence()) {
    send(frame);
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(exitStatus(), 0);
  std::string shown;
  eventually([&] { return (shown = screen.shown()).find("\nCaptured 4 frames in ") != std::string::npos; }, 10s);

  const std::regex status(R"(\[[#.]{20}\] +[0-9]+% [0-9] of 4 frames written, [0-9.]+ frames/s, .* received, )"
                          R"(0:0[0-9] elapsed, (.*:.* left|time left unknown))");
  const std::vector<std::string> pieces = piecesOf(shown);
  std::size_t statusLines = 0;
  for (const std::string& piece : pieces) {
    if (piece.starts_with("[")) {
      ++statusLines;
      EXPECT_TRUE(std::regex_match(piece, status)) << "a status line with more behind it: " << piece;
    } else {
      EXPECT_TRUE(piece.empty() || piece.ends_with("\n")) << "not whole lines: " << piece;
    }
  }
  EXPECT_GE(statusLines, 2u) << shown;
  EXPECT_FALSE(pieces.back().starts_with("[")) << "the last status line stayed: " << shown;
  // The messages all reached the terminal.
  for (const std::string& line : {"Capturing from " + device.portName() + " until 4 frames: a PNG of each into " +
                                      folder / "shots" + ", recorded to " + file + "\n",
                                  "Recording to " + file + "\n", "Recorded 4 frames to " + file + "\n"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << " missing from " << shown;
}

TEST_F(HeadlessCapture, IntoAFileOnlyTheStartAndEndLinesAreWritten) {
  start({"--frames", "3", "--png-dir", folder / "shots"});
  for (std::size_t i = 0; i < 3; ++i) send(knownSequence()[i]);
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_EQ(program->standardError(), "");
  const std::vector<std::string> lines = captureLinesOf(program->standardOutput());
  ASSERT_EQ(lines.size(), 2u) << program->standardOutput();
  EXPECT_EQ(lines[0],
            "Capturing from " + device.portName() + " until 3 frames: a PNG of each into " + folder / "shots");
  const std::vector<std::string> names = namesIn(folder / "shots");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Captured 3 frames in [0-9.]+ s \([0-9.]+ frames/s\); 3 frame )"
                                                    R"(PNGs written as )" +
                                                    folder / "shots/" + names[0].substr(0, 22) + "NNNNNN\\.png")))
      << lines[1];
}

// How a run ends, and whether a capture file failed on the way, decide its status together.
enum class Ending { FrameLimit, Unplug, StopSignal };

struct StatusCase {
  const char* name;
  std::uint64_t frameLimit;  // 0: no --frames
  // The frames sent: noise makes a PNG larger than the file-size limit the program runs under.
  std::vector<bool> noise;
  Ending ending;
  int status;
  std::string error;  // a pattern for the whole of standard error
};

class HeadlessStatus : public HeadlessCapture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HeadlessStatus, IsDecidedByWhatEndedTheRun) {
  const StatusCase& c = GetParam();
  // A file-size limit of 40 kB, the signal for going over it ignored, so that a large PNG's write
  // fails as on a full disk while small ones are written.
  std::vector<std::string> args = {"-c",
                                   "trap '' XFSZ; ulimit -f 80; exec \"$0\" \"$@\"",
                                   MORQA_CAPTURE_PATH,
                                   "--no-window",
                                   "--port",
                                   device.portName(),
                                   "--png-dir",
                                   folder / "shots",
                                   "--verbose"};
  if (c.frameLimit != 0) args.insert(args.end(), {"--frames", std::to_string(c.frameLimit)});
  program = std::make_unique<ChildProcess>("/bin/sh", noDisplay, args);
  ASSERT_TRUE(waitUntilOpened(device, 20s)) << program->standardError();
  std::size_t small = 0;
  for (std::size_t i = 0; i < c.noise.size(); ++i) {
    if (c.noise[i]) {
      send({320, 240, noiseCodes(320 * 240, static_cast<std::uint32_t>(i + 1))});
    } else {
      send({40, 30, patternCodes(40 * 30, static_cast<unsigned>(i))});
      ++small;
    }
  }
  const auto pngsListed = [&] {
    const std::vector<std::string> lines = fileLinesOf(program->standardOutput());
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with(".png"); }));
  };

  // Every frame sent has been written or has failed before the run is ended.
  const bool anyNoise = std::find(c.noise.begin(), c.noise.end(), true) != c.noise.end();
  if (c.ending != Ending::FrameLimit) {
    ASSERT_TRUE(
        eventually([&] { return pngsListed() == small && (!anyNoise || !program->standardError().empty()); }, 20s))
        << program->standardOutput() << program->standardError();
  }
  if (c.ending == Ending::Unplug) device.unplug();
  if (c.ending == Ending::StopSignal) kill(program->pid(), SIGTERM);
  EXPECT_EQ(exitStatus(), c.status);
  EXPECT_TRUE(std::regex_match(program->standardError(), std::regex(c.error))) << program->standardError();
  EXPECT_EQ(namesIn(folder / "shots").size(), small) << "a file was left that is no whole frame PNG";
}

const std::string fileTooLarge = "Frame PNG not saved: .*File too large\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessStatus,
    ::testing::Values(
        StatusCase{"FileFailingOnTheLastFrame", 3, {false, false, true}, Ending::FrameLimit, 1, fileTooLarge},
        StatusCase{"FileFailedThenTheDeviceWent",
                   5,
                   {true},
                   Ending::Unplug,
                   3,
                   fileTooLarge + "morqa-capture: the device went away after 1 of 5 frames\n"},
        StatusCase{"FileFailedThenSigterm",
                   5,
                   {true},
                   Ending::StopSignal,
                   128 + SIGTERM,
                   fileTooLarge + "morqa-capture: stopped after 1 of 5 frames\n"},
        StatusCase{"FileFailedThenSigtermWithoutFrames", 0, {true}, Ending::StopSignal, 1, fileTooLarge},
        StatusCase{"SigtermBeforeTheFrames",
                   5,
                   {false},
                   Ending::StopSignal,
                   128 + SIGTERM,
                   "morqa-capture: stopped after 1 of 5 frames\n"},
        StatusCase{"DeviceGoneJustAfterTheLastFrame", 2, {false, false}, Ending::Unplug, 0, ""},
        StatusCase{"DeviceGoneWithoutFrames",
                   0,
                   {false},
                   Ending::Unplug,
                   3,
                   "morqa-capture: the device went away after 1 frame\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
