// The capture keys and the recording in the real viewer's window on the test X server, with a
// pseudo-terminal as the device and the files read back by Pillow.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/eventually.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/window_captions.h"
#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

// Dresses a decoded frame as a screenshot so that files and window are judged by the same
// comparison; an empty text means no difference.
std::string differencesFrom(const DecodedFrame& frame, const std::vector<std::uint32_t>& expected) {
  Screenshot asShot{frame.width, frame.height, frame.pixels};
  return differences(asShot, expected);
}

// No port key may reach a real port; a sanitizer build must not add its summary to standard error.
std::vector<std::string> viewerEnvironment() {
  std::vector<std::string> environment = portEnvironment({});
  environment.emplace_back("LSAN_OPTIONS=print_suppressions=0");
  return environment;
}

class CaptureWindowTest : public WindowTest {
 protected:
  void startViewer(const std::vector<std::string>& arguments) {
    start(MORQA_CAPTURE_PATH, viewerEnvironment(), arguments);
  }

  void connectAtStart(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--port", device.portName()});
    startViewer(arguments);
    if (HasFatalFailure()) return;
    ASSERT_EQ(waitForCaption(window, connectedCaption, 10s), connectedCaption);
  }

  void send(unsigned width, unsigned height, const std::vector<std::uint8_t>& codes) {
    // If sending fails the model is not fed, so it never runs ahead of the device by a frame that
    // was not sent.
    ASSERT_TRUE(device.send(wireFrame(width, height, codes)));
    model.feed(width, height, codes);
    // Stores the whole picture after each frame, not the codes sent, because recorded frames are
    // compared with whole pictures.
    pictures.push_back(model.pixels);
  }

  void expectWindowShowsTheModel() {
    // Drawing comes some time after sending, so this waits for a match. The comparison is then
    // repeated outside the wait to report what still differs.
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return differences(s, model.pixels).empty(); }, 10s);
    ASSERT_EQ(differences(shot, model.pixels), "");
  }

  // The next line of standard output after the `seen` lines there were, once it is whole.
  std::string nextOutputLine(std::size_t& seen) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const auto lines = captureLinesOf(process->standardOutput());
      const bool whole = !process->standardOutput().empty() && process->standardOutput().back() == '\n';
      // A line with another after it must be complete, so it is taken even while the newest output
      // is in the middle of a line. seen moves on only when a line is returned.
      if (lines.size() > seen && (whole || lines.size() > seen + 1)) return lines[seen++];
      if (std::chrono::steady_clock::now() > until) return "<no line after " + std::to_string(seen) + ">";
      std::this_thread::sleep_for(10ms);
    }
  }

  std::vector<DecodedFrame> decoded(const std::string& path) {
    std::string error;
    auto frames = decodePictures(path, error);
    EXPECT_TRUE(frames) << error;
    // A file that cannot be decoded is reported above and gives an empty list, so the caller's
    // check of the frame count stops the test before it reads a frame.
    return frames ? *frames : std::vector<DecodedFrame>{};
  }

  // Lines of standard output before the capture's: the start-up listing of the port keys, whole
  // once it has named the last key (every key has a device in these tests).
  std::size_t listingLines() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const auto lines = captureLinesOf(process->standardOutput());
      // The count returned is the starting value for nextOutputLine. On a time-out it is whatever
      // had come by then.
      if (std::any_of(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.rfind("key 8: ", 0) == 0; }) ||
          std::chrono::steady_clock::now() > until)
        return lines.size();
      std::this_thread::sleep_for(10ms);
    }
  }

  DeviceSide device;
  TempDir folder;
  ScreenModel model;
  // The picture expected after each frame sent, in sending order, kept for the whole test even
  // when the viewer is started again.
  std::vector<std::vector<std::uint32_t>> pictures;
};

TEST_F(CaptureWindowTest, ScreenshotKeyWritesTheWindowsPicturePixelForPixel) {
  connectAtStart({"--capture-dir", folder.path()});
  std::size_t seen = listingLines();
  // Two frames of different sizes, so the shot is checked against the window's state after both.
  send(320, 240, patternCodes(320 * 240, 1));
  send(100, 50, patternCodes(100 * 50, 2));
  expectWindowShowsTheModel();

  sendKey(window, "key", "s");
  const std::string path = nextOutputLine(seen);
  EXPECT_EQ(path.rfind(folder / "morqa-", 0), 0u) << path;
  const auto shot = decoded(path);
  ASSERT_EQ(shot.size(), 1u);
  EXPECT_EQ(differencesFrom(shot[0], model.pixels), "");
  // The file is also held against the real window, since the model and the file could agree and
  // both differ from the screen.
  EXPECT_EQ(differences(screenshotOf(window), shot[0].pixels), "") << "the PNG is not what the window shows";

  // Two more at once: each gets a file of its own, none is overwritten.
  sendKey(window, "key", "s");
  std::this_thread::sleep_for(10ms);  // two presses that close together would merge into one release
  sendKey(window, "key", "s");
  // The two are read in the order written, as each declarator is finished before the next begins.
  const std::string second = nextOutputLine(seen), third = nextOutputLine(seen);
  EXPECT_NE(second, third);
  EXPECT_NE(second, path);
  // The first file is read again to show that the later shots left it alone.
  for (const std::string& again : {path, second, third}) {
    const auto frames = decoded(again);
    ASSERT_EQ(frames.size(), 1u) << again;
    EXPECT_EQ(differencesFrom(frames[0], model.pixels), "") << again;
  }
  EXPECT_EQ(namesIn(folder.path()).size(), 3u) << "temporary files left behind";

  // While frames stream, the shot is one of the pictures the window went through.
  std::vector<std::vector<std::uint32_t>> streamed;
  // The pictures to expect are worked out on a copy before anything is sent. model keeps the
  // picture from before the stream, and the sending thread needs only the ready bytes and the
  // device.
  ScreenModel ahead = model;
  std::vector<std::vector<std::uint8_t>> bytes;
  // Each frame is 4 + 200 * 150 + 1 = 30005 bytes, so the 30 come to 900150 bytes, and the
  // different seeds let the pictures be told apart.
  for (unsigned i = 0; i < 30; ++i) {
    const auto codes = patternCodes(200 * 150, 10 + i);
    ahead.feed(200, 150, codes);
    streamed.push_back(ahead.pixels);
    bytes.push_back(wireFrame(200, 150, codes));
  }
  // Sends from a second thread so that the key can be pressed while frames are still on their way.
  std::thread stream([&] {
    for (const auto& frame : bytes) device.send(frame);
  });
  sendKey(window, "key", "s");
  const std::string during = nextOutputLine(seen);
  // Must come before the next assertion: that one returns from the test on failure, and destroying
  // a thread not yet joined ends the whole program.
  stream.join();
  const auto duringShot = decoded(during);
  ASSERT_EQ(duringShot.size(), 1u);
  // The key may be handled before the first streamed frame is drawn, so the picture from before
  // the stream is a valid answer too.
  streamed.insert(streamed.begin(), model.pixels);
  EXPECT_TRUE(std::any_of(streamed.begin(), streamed.end(), [&](const auto& picture) {
    return differencesFrom(duringShot[0], picture).empty();
  })) << "the screenshot taken while frames streamed is none of the pictures shown";

  EXPECT_EQ(process->standardError(), "");
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

// The menu entry's way (--captures-to-pictures): the user's pictures folder as the desktop names it
// (XDG_PICTURES_DIR), in a folder of the program's own made for the first capture; --capture-dir
// wins over it.
TEST_F(CaptureWindowTest, MenuEntrysCapturesGoIntoTheXdgPicturesFolder) {
  const std::string pictures = folder / "Bilder";
  ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder / ".config").c_str(), 0755), 0);
  std::ofstream(folder / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  std::vector<std::string> environment = viewerEnvironment();
  environment.insert(environment.end(), {"HOME=" + folder.path(), "XDG_CONFIG_HOME"});
  start(MORQA_CAPTURE_PATH, environment, {"--captures-to-pictures", "--port", device.portName()});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(waitForCaption(window, connectedCaption, 10s), connectedCaption);
  std::size_t seen = listingLines();
  send(8, 4, patternCodes(8 * 4, 3));
  expectWindowShowsTheModel();
  const std::string ours = pictures + "/" + productName;
  EXPECT_EQ(namesIn(pictures).size(), 0u) << "made before a capture needed it";

  sendKey(window, "key", "s");
  const std::string path = nextOutputLine(seen);
  EXPECT_EQ(path.rfind(ours + "/morqa-", 0), 0u) << path;
  const auto shot = decoded(path);
  ASSERT_EQ(shot.size(), 1u);
  EXPECT_EQ(differencesFrom(shot[0], model.pixels), "");
  sendKey(window, "key", "Escape");
  EXPECT_EQ(process->waitForExit(10s), std::optional<int>(0));

  const std::string chosen = folder / "chosen";
  ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
  start(MORQA_CAPTURE_PATH, environment,
        {"--captures-to-pictures", "--capture-dir", chosen, "--port", device.portName()});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(waitForCaption(window, connectedCaption, 10s), connectedCaption);
  seen = listingLines();
  send(8, 4, patternCodes(8 * 4, 4));
  expectWindowShowsTheModel();
  sendKey(window, "key", "s");
  EXPECT_EQ(nextOutputLine(seen).rfind(chosen + "/morqa-", 0), 0u);
  sendKey(window, "key", "Escape");
  EXPECT_EQ(process->waitForExit(10s), std::optional<int>(0));
  EXPECT_EQ(namesIn(ours).size(), 1u);
}

// A folder that goes while the viewer runs: the shot that cannot be written is one line.
TEST_F(CaptureWindowTest, FolderRemovedWhileRunningGivesOneLineAndTheViewerGoesOn) {
  const std::string shots = folder / "shots";
  connectAtStart({"--capture-dir", shots});
  ASSERT_TRUE(std::filesystem::is_directory(shots)) << "--capture-dir was not made";
  std::filesystem::remove(shots);
  send(320, 240, patternCodes(320 * 240, 5));
  expectWindowShowsTheModel();
  sendKey(window, "key", "s");
  eventually([&] { return !process->standardError().empty(); }, 20s);
  EXPECT_EQ(process->standardError(), "Screenshot not saved: " + shots + ": No such file or directory\n");
  send(100, 100, patternCodes(100 * 100, 6));
  expectWindowShowsTheModel();
  sendKey(window, "key", "Escape");
  expectExitStatus(1);
}

TEST_F(CaptureWindowTest, RecordKeyRecordsFromTheWindowsPictureUntilPressedAgain) {
  startViewer({"--capture-dir", folder.path()});
  sendKey(window, "key", "r");
  eventually([&] { return !process->standardError().empty(); }, 20s);
  EXPECT_EQ(process->standardError(), "Not recording: no port is connected\n");
  sendKey(window, "key", "Escape");
  expectExitStatus(0);

  connectAtStart({"--capture-dir", folder.path()});
  std::size_t seen = listingLines();
  send(320, 240, patternCodes(320 * 240, 7));
  expectWindowShowsTheModel();
  sendKey(window, "key", "r");
  const std::string started = nextOutputLine(seen);
  ASSERT_EQ(started.rfind("Recording to " + folder / "morqa-", 0), 0u) << started;
  const std::string path = started.substr(std::string("Recording to ").size());
  EXPECT_EQ(path.substr(path.size() - 4), ".gif");
  // Each a few ticks after the one before, so that each is an image of its own; the empty frame
  // changes nothing and adds no image.
  for (const auto& [width, height, codes] : std::vector<std::tuple<unsigned, unsigned, std::vector<std::uint8_t>>>{
           {160, 120, patternCodes(160 * 120, 8)}, {0, 0, {}}, {320, 240, patternCodes(320 * 10, 9)}}) {
    std::this_thread::sleep_for(60ms);
    send(width, height, codes);
    expectWindowShowsTheModel();
  }
  ASSERT_EQ(waitForDecodedFrames(path, 3, 20000), 3u);
  sendKey(window, "key", "r");
  EXPECT_EQ(nextOutputLine(seen), "Recorded 3 frames to " + path);

  const auto frames = decoded(path);
  ASSERT_EQ(frames.size(), 3u);
  const std::vector<std::vector<std::uint32_t>> stored = {pictures[0], pictures[1], pictures[3]};
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(differencesFrom(frames[i], stored[i]), "") << "frame " << i;
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
  EXPECT_EQ(process->standardError(), "");
}

// Every way a recording, a connection or the program ends leaves a whole recording and says so,
// however close to the end the picture changed: right before it, one picture goes and the one
// before comes back a tick later, so the end's own tick may bring back what the file shows while
// the tick before left another picture.
enum class End { RecordKey, DisconnectKey, Escape, CloseRequest, Interrupt, Terminate, Unplug };

// Adds only the parameter interface, because the fixture already brings the test base class and
// TestWithParam would bring a second one.
class RecordingEndTest : public CaptureWindowTest, public ::testing::WithParamInterface<End> {};

TEST_P(RecordingEndTest, EndsTheRecordingWholeOnTheLastPicture) {
  const bool byKey = GetParam() == End::RecordKey;
  std::string file = folder / "run.gif";
  connectAtStart(byKey ? std::vector<std::string>{"--capture-dir", folder.path()}
                       : std::vector<std::string>{"--record", file});
  std::size_t seen = listingLines();
  send(320, 240, patternCodes(320 * 240, 11));
  if (byKey) {
    expectWindowShowsTheModel();
    sendKey(window, "key", "r");
  }
  send(50, 200, patternCodes(50 * 200, 12));
  expectWindowShowsTheModel();
  const std::string started = nextOutputLine(seen);
  if (byKey) {
    ASSERT_EQ(started.rfind("Recording to " + folder / "morqa-", 0), 0u) << started;
    file = started.substr(std::string("Recording to ").size());
  } else {
    EXPECT_EQ(started, "Recording to " + file);
  }
  ASSERT_EQ(waitForDecodedFrames(file, 2, 20000), 2u);
  // Within the second frame's rectangle: sent again, it brings back the second picture.
  send(30, 30, patternCodes(30 * 30, 13));
  std::this_thread::sleep_for(20ms);
  send(50, 200, patternCodes(50 * 200, 12));
  expectWindowShowsTheModel();

  bool programEnds = true;
  switch (GetParam()) {
    case End::RecordKey:
      sendKey(window, "key", "r");
      programEnds = false;
      break;
    case End::DisconnectKey:
      sendKey(window, "key", "d");
      programEnds = false;
      break;
    case End::Unplug:
      device.unplug();
      programEnds = false;
      break;
    case End::Escape:
      sendKey(window, "key", "Escape");
      break;
    case End::CloseRequest:
      sendCloseRequest(window);
      break;
    case End::Interrupt:
      kill(process->pid(), SIGINT);
      break;
    case End::Terminate:
      kill(process->pid(), SIGTERM);
      break;
  }
  const std::string ended = nextOutputLine(seen);
  if (programEnds) {
    expectExitStatus(0);
  } else {
    if (!byKey) {
      EXPECT_EQ(waitForCaption(window, "Selected Com Port (1-8)", 10s), "Selected Com Port (1-8)");
    }
    expectStillRunning();
    sendKey(window, "key", "Escape");
    expectExitStatus(0);
  }
  EXPECT_EQ(process->standardError(), "");
  // Every image loaded; the pictures the window went through in order, the last one last. The
  // picture that stood for a moment is in the file when it stood at a tick's end.
  const auto frames = decoded(file);
  EXPECT_EQ(ended, "Recorded " + std::to_string(frames.size()) + " frames to " + file);
  ASSERT_TRUE(frames.size() == 2 || frames.size() == 4) << frames.size() << " images";
  const std::vector<std::size_t> stored =
      frames.size() == 2 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0, 1, 2, 3};
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(differencesFrom(frames[i], pictures[stored[i]]), "") << "frame " << i;
  EXPECT_EQ(differencesFrom(frames.back(), model.pixels), "") << "the last image is not the window's last picture";
}

std::string endName(const ::testing::TestParamInfo<End>& info) {
  static const char* const names[] = {"RecordKey", "DisconnectKey", "Escape", "CloseRequest",
                                      "Interrupt", "Terminate",     "Unplug"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, RecordingEndTest,
                         ::testing::Values(End::RecordKey, End::DisconnectKey, End::Escape, End::CloseRequest,
                                           End::Interrupt, End::Terminate, End::Unplug),
                         endName);

TEST_F(CaptureWindowTest, RecordOptionRecordsEachConnectionIntoAFileOfItsOwn) {
  const std::string file = folder / "run.gif";
  std::vector<std::string> environment = viewerEnvironment();
  environment.push_back("MORQA_COM1=" + device.portName());
  start(MORQA_CAPTURE_PATH, environment, {"--record", file});
  std::size_t seen = listingLines();
  const std::vector<std::string> expectedFiles = {file, folder / "run-2.gif"};
  for (std::size_t connection = 0; connection < expectedFiles.size(); ++connection) {
    sendKey(window, "key", "1");
    ASSERT_EQ(waitForCaption(window, connectedCaption, 10s), connectedCaption);
    send(320, 240, patternCodes(320 * 240, 20 + static_cast<unsigned>(connection)));
    EXPECT_EQ(nextOutputLine(seen), "Recording to " + expectedFiles[connection]);
    ASSERT_EQ(waitForDecodedFrames(expectedFiles[connection], 1, 20000), 1u);
    sendKey(window, "key", "d");
    EXPECT_EQ(nextOutputLine(seen), "Recorded 1 frame to " + expectedFiles[connection]);
    ASSERT_EQ(waitForCaption(window, selectPortCaption, 10s), selectPortCaption);
    const auto frames = decoded(expectedFiles[connection]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(differencesFrom(frames[0], pictures[connection]), "");
  }
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
  EXPECT_EQ(process->standardError(), "");
}

TEST_F(CaptureWindowTest, RecordingOnAFullDiskStopsWithOneLineKeepingItsFramesAndTheViewerDraws) {
  // The viewer under a file-size limit of 200 kB, the signal for going over it ignored, so that
  // writes past it fail as on a full disk.
  const std::string file = folder / "full.gif";
  start("/bin/sh", viewerEnvironment(),
        {"-c", "trap '' XFSZ; ulimit -f 400; exec \"$0\" \"$@\"", MORQA_CAPTURE_PATH, "--port", device.portName(),
         "--record", file});
  ASSERT_EQ(waitForCaption(window, connectedCaption, 10s), connectedCaption);
  // Noise compresses little: about 80 kB a frame. A pause longer than a tick between them keeps
  // each an image of its own.
  for (std::uint32_t i = 0; i < 4; ++i) {
    send(320, 240, noiseCodes(320 * 240, i + 1));
    std::this_thread::sleep_for(60ms);
  }
  expectWindowShowsTheModel();
  eventually([&] { return !process->standardError().empty(); }, 20s);
  const std::string error = process->standardError();
  const std::string start = "Recording to " + file + " stopped: File too large; the ";
  ASSERT_EQ(error.rfind(start, 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  const std::size_t kept = std::stoul(error.substr(start.size()));
  EXPECT_EQ(error.substr(start.size()),
            kept == 1 ? "1 frame before is kept\n" : std::to_string(kept) + " frames before are kept\n");
  EXPECT_GE(kept, 1u);
  EXPECT_LT(kept, 4u);

  const auto frames = decoded(file);
  ASSERT_EQ(frames.size(), kept);
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(differencesFrom(frames[i], pictures[i]), "") << "frame " << i;

  send(120, 90, patternCodes(120 * 90, 13));
  expectWindowShowsTheModel();
  sendKey(window, "key", "Escape");
  expectExitStatus(1);
  EXPECT_EQ(process->standardError(), error) << "more was said after the one line";
}

}  // namespace
