// The text the viewer draws over its picture, in real windows on the test X server: the start
// hint, the first frame's progress, messages, the recording sign and the zoom's limit, its words
// read back by OCR and the picture under it compared pixel by pixel once the text has gone.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "picture_files.h"
#include "port_test_fixture.h"
#include "screen_text.h"
#include "tests/support/eventually.h"

namespace {

using namespace std::chrono_literals;

// The colours the viewer draws its progress bar's received part and its recording dot in.
constexpr std::uint32_t barColour = 0x3CC83C;
constexpr std::uint32_t recordingDotColour = 0xE81E1E;
// The line's speed in bytes a second: 115,200 baud, ten bits a byte.
constexpr int lineBytesPerSecond = 11520;

std::size_t pixelsOf(const Screenshot& shot, std::uint32_t colour) {
  return static_cast<std::size_t>(std::count(shot.pixels.begin(), shot.pixels.end(), colour));
}

bool hasText(const std::string& text, const std::string& words) { return readAs(text, words); }

class OnScreenTextTest : public PortCommandsTest {
 protected:
  void SetUp() override {
    PortCommandsTest::SetUp();
    onScreenText = true;
  }

  // Connects COM1 to `device`, has the window show one black frame (so that OCR reads the text
  // alone) at zoom 3, and disconnects.
  void showABlackFrameThenDisconnect(DeviceSide& device) {
    press("1");
    expectCaption(connectedCaption);
    sendFrame(device, 320, 240, filled(320, 240, 0x00));
    expectWindowShowsTheFrames(3);
    press("d");
    expectCaption(selectPortCaption);
  }

  // How long the window takes to show the frames sent so far (nothing drawn over them).
  std::chrono::milliseconds timeUntilThePictureIsBack(int zoom, std::chrono::milliseconds limit) {
    const auto from = std::chrono::steady_clock::now();
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return differences(s, expected.pixels, zoom).empty(); }, limit);
    EXPECT_EQ(differences(shot, expected.pixels, zoom), "");
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
  }
};

TEST_F(OnScreenTextTest, StartHintNamesThePortsUntilTheFirstFrameIsDrawn) {
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "3"});
  const std::string hint = textOnceItHas("h for help");
  EXPECT_TRUE(hasText(hint, "Press 1-8 to connect")) << hint;
  // The device's own name ends in random letters, which OCR may not all get right.
  EXPECT_EQ(device.portName().rfind("/tmp/morqa-pty-", 0), 0u);
  EXPECT_TRUE(hasText(hint, "1 COM1 /tmp/morqa-pty-")) << hint;
  // A key's chosen device that is not there is not offered.
  EXPECT_FALSE(hasText(hint, "COM3")) << hint;

  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, paletteSweep());
  // Neither the hint nor the progress stays over the picture.
  expectWindowShowsTheFrames(3);
  quit();
}

TEST_F(OnScreenTextTest, ProgressBarGrowsWhileAFrameComesAtTheLineSpeed) {
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "3"});
  press("1");
  expectCaption(connectedCaption);
  const std::string waiting = textOnceItHas("first frame");
  EXPECT_TRUE(hasText(waiting, "COM1 connected, waiting")) << waiting;

  const std::vector<std::uint8_t> codes = paletteSweep();
  const std::vector<std::uint8_t> wire = wireFrame(320, 240, codes);
  std::atomic<bool> sent{false};
  // A tenth of a second of the line at a time, as a device at the real speed sends it.
  std::thread line([&] {
    constexpr std::size_t piece = lineBytesPerSecond / 10;
    for (std::size_t at = 0; at < wire.size(); at += piece) {
      const auto end = wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), at + piece));
      if (!device.send(std::vector<std::uint8_t>(wire.begin() + static_cast<std::ptrdiff_t>(at), end))) break;
      std::this_thread::sleep_for(100ms);
    }
    sent.store(true);
  });
  std::vector<std::size_t> barLengths;
  std::optional<Screenshot> partWay;
  while (!sent.load()) {
    if (const auto shot = screenshotOf(window)) {
      barLengths.push_back(pixelsOf(*shot, barColour));
      if (barLengths.back() > 0 && !partWay) partWay = shot;
    }
    std::this_thread::sleep_for(700ms);
  }
  line.join();
  expected.draw(320, 240, codes);
  expectWindowShowsTheFrames(3);

  // The first look may come before the header, the last after the end byte.
  std::vector<std::size_t> growing;
  for (const std::size_t length : barLengths)
    if (length > 0) growing.push_back(length);
  ASSERT_GE(growing.size(), 4u) << "the bar was seen too seldom";
  EXPECT_TRUE(std::is_sorted(growing.begin(), growing.end()));
  EXPECT_LT(growing.front() * 3, growing.back()) << "the bar hardly grew";
  ASSERT_TRUE(partWay);
  const std::string size = textIn(*partWay);
  // Tesseract reads this font's zero as an eight now and then: the words are checked, the numbers
  // are the bar's.
  for (const char* words : {"frame,", "codes", "s left"}) EXPECT_TRUE(hasText(size, words)) << size;
  quit();
}

TEST_F(OnScreenTextTest, MessageOfAFailedKeyShowsAndThePictureComesBackExactly) {
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "2"});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames(2);

  press("5");
  const std::string message = textOnceItHas("COM5");
  EXPECT_TRUE(hasText(message, "COM5")) << message;
  EXPECT_LE(timeUntilThePictureIsBack(2, 6s), 4000ms);
  quit();
}

// Four messages, two of them wrapped, while the first is still showing: the log keeps the newest
// three, and the band, when they need more rows than it has, leaves out the oldest of them whole,
// never the top rows of it.
TEST_F(OnScreenTextTest, MessagesShowWholeAndTheOldestGoesWhole) {
  TempDir folder;
  const std::string shots = folder / "shots folder that is gone now";
  std::filesystem::create_directory(shots);
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "3", "--capture-dir", shots});
  // A frame takes the start hint away, and the disconnect's lines go before the four come.
  showABlackFrameThenDisconnect(device);
  EXPECT_LE(timeUntilThePictureIsBack(3, 6s), 4000ms);
  std::filesystem::remove(shots);

  press("i");  // "Not connected: no statistics to show"
  ASSERT_TRUE(hasText(textOnceItHas("statistics", 3s), "statistics"));
  press("s");  // four rows: "Screenshot not saved: FOLDER: No such file or directory"
  ASSERT_TRUE(
      eventually([&] { return process->standardError().find("Screenshot not saved") != std::string::npos; }, 3s));
  press("5");  // two rows: "COM5 (/nonexistent/morqa-test-COM5): No such file or directory"
  press("r");  // "Not recording: no port is connected"
  const std::string text = textOnceItHas("no port is connected", 3s);
  EXPECT_TRUE(hasText(text, "morqa-test-COM5): No such file or directory")) << text;
  EXPECT_TRUE(hasText(text, "Not recording: no port is connected")) << text;
  // Neither the first message nor any row of the screenshot's, its folder's name included.
  for (const char* gone : {"statistics", "Screenshot", "shots", "gone now"}) EXPECT_FALSE(hasText(text, gone)) << text;
  // The screenshot not saved is a capture that failed: the status says so, not this test.
  press("Escape");
  EXPECT_TRUE(process->waitForExit(10s));
}

TEST_F(OnScreenTextTest, DisconnectSaysWhichPortWentBesideItsStatistics) {
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "3"});
  showABlackFrameThenDisconnect(device);
  const std::string text = textOnceItHas("disconnected", 3s);
  EXPECT_TRUE(hasText(text, "COM1 disconnected")) << text;
  // Tesseract reads this font's zero as other signs now and then: the words are checked.
  EXPECT_TRUE(hasText(text, "COM1: 1 frame,")) << text;
  EXPECT_TRUE(hasText(text, "not whole")) << text;
  quit();
}

TEST_F(OnScreenTextTest, RecordingSignShowsWhileTheFilesHoldThePictureAlone) {
  TempDir folder;
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--capture-dir", folder.path()});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();

  press("r");
  ASSERT_TRUE(waitForOutput("Recording to "));
  EXPECT_TRUE(eventually(
      [&] {
        const auto shot = screenshotOf(window);
        return shot && pixelsOf(*shot, recordingDotColour) > 20;
      },
      5s))
      << "no recording sign";
  sendFrame(device, 100, 80, filled(100, 80, 0x21));
  press("s");
  ASSERT_TRUE(waitForOutput(".png\n"));
  // Still recording: the sign is there, over the corner of the picture.
  const auto during = screenshotOf(window);
  ASSERT_TRUE(during);
  EXPECT_GT(pixelsOf(*during, recordingDotColour), 20u);
  press("r");
  ASSERT_TRUE(waitForOutput("Recorded "));

  std::string png, gif;
  for (const std::string& name : namesIn(folder.path())) {
    if (name.ends_with(".png")) png = folder / name;
    if (name.ends_with(".gif")) gif = folder / name;
  }
  std::string error;
  const auto shot = decodePictures(png, error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(differences(Screenshot{(*shot)[0].width, (*shot)[0].height, (*shot)[0].pixels}, expected.pixels), "");
  const auto recording = decodePictures(gif, error);
  ASSERT_TRUE(recording) << error;
  ASSERT_FALSE(recording->empty());
  const DecodedFrame& last = recording->back();
  EXPECT_EQ(differences(Screenshot{last.width, last.height, last.pixels}, expected.pixels), "");
  // Once the sign and the messages have gone, the window is the picture again.
  EXPECT_LE(timeUntilThePictureIsBack(1, 6s), 4000ms);
  quit();
}

TEST_F(OnScreenTextTest, HelpPanelComesWithHOrF1AndGoesWithAnyKeyAndTheOKeyTurnsTextOff) {
  TempDir folder;
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", "3", "--capture-dir", folder.path()});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames(3);

  // Each way it goes away: the same key again, another key (which still does its own thing).
  for (const char* hide : {"h", "x"}) {
    SCOPED_TRACE(std::string("hidden by ") + hide);
    press(hide[0] == 'h' ? "F1" : "h");
    const std::string help = textOnceItHas("Escape quit");
    for (const char* words : {"1-8 connect to COM1 to COM8", "d disconnect", "this help", "recordings go to"})
      EXPECT_TRUE(hasText(help, words)) << help;
    // The folder's name ends in random letters, which OCR may not all get right.
    EXPECT_TRUE(hasText(help, folder.path().substr(0, folder.path().size() - 6))) << help;
    press(hide);
    EXPECT_LE(timeUntilThePictureIsBack(3, 4s), 4000ms);
  }

  // Off: a message goes to standard error only, and the picture stays as it is.
  press("o");
  press("5");
  ASSERT_TRUE(eventually([&] { return process->standardError().find("COM5") != std::string::npos; }, 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(differences(screenshotOf(window), expected.pixels, 3), "");
  quit();
}

// Eight ports, the most the keys open: the start hint, and the help panel with the capture folder
// last, each with every line inside the picture. The box's colour on the picture's bottom row
// would be a box cut there.
TEST_F(OnScreenTextTest, StartHintAndHelpPanelWithEightPortsFitThePictureWithTheirLastLinesWhole) {
  TempDir folder;
  std::vector<std::unique_ptr<DeviceSide>> devices;
  std::map<int, std::string> ports;
  for (int key = 1; key <= 8; ++key) ports[key] = devices.emplace_back(std::make_unique<DeviceSide>())->portName();
  startViewer(ports, {"--zoom", "3", "--capture-dir", folder.path()});
  // Words and pixels from one screenshot: the help panel goes by itself after a while.
  const auto shotWith = [&](const std::string& words, std::string& text) {
    auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return hasText(text = textIn(s), words); }, 5s);
    EXPECT_TRUE(shot && hasText(text, words)) << text;
    return shot;
  };
  const auto boxOnTheBottomRow = [](const Screenshot& shot) {
    constexpr std::uint32_t boxColour = 0x18284A;
    std::size_t pixels = 0;
    for (int x = 0; x < shot.width; ++x) pixels += shot.at(x, shot.height - 1) == boxColour;
    return pixels;
  };

  std::string hint;
  const auto hintShot = shotWith("h for help", hint);
  ASSERT_TRUE(hintShot);
  // OCR reads this font's 5 and 8 as letters now and then.
  for (const char* port : {"1 COM1", "4 COM4", "7 COM7"}) EXPECT_TRUE(hasText(hint, port)) << hint;
  EXPECT_EQ(boxOnTheBottomRow(*hintShot), 0u) << "the start hint runs off the bottom of the picture";

  // A black frame takes the start hint away, so that the panel alone is over the picture.
  press("8");
  expectCaption(connectedCaption);
  sendFrame(*devices.back(), 320, 240, filled(320, 240, 0x00));
  expectWindowShowsTheFrames(3);
  press("h");
  std::string help;
  const auto helpShot = shotWith("Escape quit", help);
  ASSERT_TRUE(helpShot);
  for (const char* port : {"1 COM1", "4 COM4", "7 COM7"}) EXPECT_TRUE(hasText(help, port)) << help;
  EXPECT_TRUE(hasText(help, "recordings go to")) << help;
  // The folder's name ends in random letters, which OCR may not all get right.
  EXPECT_TRUE(hasText(help, folder.path().substr(0, folder.path().size() - 6))) << help;
  EXPECT_EQ(boxOnTheBottomRow(*helpShot), 0u) << "the help panel runs off the bottom of the picture";
  quit();
}

// --no-osd, as the window tests that compare pixels run: nothing but the picture, ever.
TEST_F(PortCommandsTest, WithoutOnScreenTextTheWindowIsThePictureAlone) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  const std::vector<std::uint32_t> black(320 * 240, 0);
  press("5");
  ASSERT_TRUE(eventually([&] { return !process->standardError().empty(); }, 5s));
  EXPECT_EQ(differences(screenshotOf(window), black), "");
  press("1");
  expectCaption(connectedCaption);
  for (std::uint8_t code : {0x11, 0x47, 0x9A}) {
    sendFrame(device, 320, 240, filled(320, 240, code));
    expectWindowShowsTheFrames();
  }
  quit();
}

// An X server of its own with a 1024 x 768 screen, where zoom 3 (960 x 720) is the largest window.
class SmallScreenTest : public OnScreenTextTest {
 protected:
  void SetUp() override {
    OnScreenTextTest::SetUp();
    if (IsSkipped()) return;
    server = std::make_unique<ChildProcess>(
        "/usr/bin/Xvfb", std::vector<std::string>{},
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(eventually([&] { return server->standardOutput().find('\n') != std::string::npos; }, 20s))
        << server->standardError();
    const std::string output = server->standardOutput();
    sharedDisplay = testDisplay();
    setenv("MORQA_TEST_DISPLAY", (":" + output.substr(0, output.find('\n'))).c_str(), 1);
  }
  void TearDown() override {
    if (!sharedDisplay.empty()) setenv("MORQA_TEST_DISPLAY", sharedDisplay.c_str(), 1);
  }

  std::unique_ptr<ChildProcess> server;
  std::string sharedDisplay;
};

TEST_F(SmallScreenTest, LargerZoomOpensAtTheLargestThatFitsAndPlusStopsThere) {
  startViewer({}, {"--zoom", "6"});
  const auto opened = waitForScreenshot(
      window, [](const Screenshot& s) { return s.width == 960; }, 5s);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->width, 960);
  EXPECT_EQ(opened->height, 720);
  ASSERT_TRUE(waitForOutput("\n"));
  std::size_t zoomLines = 0;
  for (const std::string& line : linesOf(process->standardOutput() + process->standardError()))
    if (hasText(line, "oom")) ++zoomLines;
  EXPECT_EQ(zoomLines, 1u) << process->standardOutput() << process->standardError();
  EXPECT_TRUE(hasText(process->standardOutput(), "Zoom 6 does not fit the screen")) << process->standardOutput();

  press("plus");
  const std::string said = textOnceItHas("fits the screen");
  EXPECT_TRUE(hasText(said, "Zoom 3 is the largest that fits the screen")) << said;
  const auto after = screenshotOf(window);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->width, 960);
  press("minus");
  const auto smaller = waitForScreenshot(
      window, [](const Screenshot& s) { return s.width == 640; }, 5s);
  ASSERT_TRUE(smaller);
  EXPECT_EQ(smaller->height, 480);
  press("minus");
  ASSERT_TRUE(waitForScreenshot(
      window, [](const Screenshot& s) { return s.width == 320; }, 5s));
  // At the smallest a step down changes nothing, and says so.
  press("minus");
  const std::string smallest = textOnceItHas("smallest");
  EXPECT_TRUE(hasText(smallest, "Zoom 1 is the smallest")) << smallest;
  const auto still = screenshotOf(window);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->width, 320);
  quit();
}

}  // namespace
