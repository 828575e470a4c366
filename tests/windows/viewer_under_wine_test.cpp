#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>

#include "screen_text.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/window_captions.h"
#include "window_test_fixture.h"
#include "wine_viewer.h"

namespace {

using namespace std::chrono_literals;

// Wine's serial layer moves about 4 kB/s: frames of a few hundred codes each.
std::vector<std::uint8_t> codeRun(std::size_t count, unsigned step) {
  std::vector<std::uint8_t> codes(count);
  for (std::size_t i = 0; i < count; ++i) codes[i] = static_cast<std::uint8_t>((i * step) % 0xFF);
  return codes;
}

// The system's list of serial ports as Wine's own reg.exe reads it: COM name to device.
std::map<std::string, std::string> serialCommAsRegSees() {
  ChildProcess reg(MORQA_WINE_RUN, {}, {MORQA_WINE_DIR, "reg", "query", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM"});
  EXPECT_EQ(reg.waitForExit(60s), std::optional<int>(0)) << reg.standardError();
  std::map<std::string, std::string> ports;
  std::istringstream lines(reg.standardOutput());
  const std::regex value(R"(^\s+(\S+)\s+REG_SZ\s+(\S+)\s*$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, value)) ports[match[2]] = match[1];
  }
  return ports;
}

struct StartUpCase {
  const char* name;
  bool withDisplay;
  std::vector<std::string> arguments;
  int status;
  std::string standardOutput;  // exact
  std::string errorStart;      // standard error: one line beginning so, with more after it
};

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class WineStartUpTest : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(WineStartUpTest, AnswersInOneLineAndEnds) {
  const StartUpCase& c = GetParam();
  std::vector<std::string> arguments{MORQA_WINE_DIR, MORQA_CAPTURE_EXE};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  ChildProcess program(MORQA_WINE_RUN,
                       {c.withDisplay ? "MORQA_WINE_DISPLAY=" + testDisplay() : std::string("MORQA_WINE_DISPLAY")},
                       arguments);
  const auto status = program.waitForExit(60s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, c.status);
  EXPECT_EQ(program.standardOutput(), c.standardOutput);
  const std::string error = program.standardError();
  if (c.errorStart.empty()) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    EXPECT_GT(error.size(), c.errorStart.size() + 2) << "SDL's reason is missing";
    // The Windows C runtime ends a line of text output with CR LF.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "not exactly one line: " << error;
    EXPECT_EQ(error.substr(error.size() - 2), "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineStartUpTest,
    ::testing::Values(StartUpCase{"NoDisplay", false, {}, 1, "", "Unable to init SDL: "},
                      StartUpCase{"Version", true, {"--version"}, 0, "morqa-capture " MORQA_VERSION "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineViewerTest, OpensABlackWindowAndListsTheSystemsPorts) {
  start();
  EXPECT_EQ(captionOnceItIs(selectPortCaption), selectPortCaption);
  EXPECT_EQ(waitUntilWindowShows(std::vector<std::uint32_t>(320 * 240, 0)), "");

  // What the keys open, as the system lists its serial ports: COM1..COM8 under this prefix.
  const std::map<std::string, std::string> system = serialCommAsRegSees();
  ASSERT_EQ(system.size(), 8u) << "the prefix should list COM1..COM8";
  std::string listing = "ports open at 115200 baud 8N1\r\n";
  for (int key = 1; key <= 8; ++key) {
    const std::string port = "COM" + std::to_string(key);
    listing += "key " + std::to_string(key) + ": " + port + " = " + system.at(port) + "\r\n";
  }
  EXPECT_EQ(process->standardOutput(), listing);
  press("Escape");
  expectExitStatus(0);
}

// The start hint names the system's ports by their Windows names; a failed key's message shows.
TEST_F(WineViewerTest, StartHintAndAMessageAreOnScreen) {
  onScreenText = true;
  start({"--zoom", "3"});
  std::string text;
  const auto readUntil = [&](const std::string& words) {
    waitForScreenshot(
        window, [&](const Screenshot& shot) { return readAs(text = textIn(shot), words); }, 20s);
    return readAs(text, words);
  };
  EXPECT_TRUE(readUntil("h for help")) << text;
  EXPECT_TRUE(readAs(text, "Press 1-8 to connect")) << text;
  EXPECT_TRUE(readAs(text, "1 COM1 ")) << text;
  // Nothing plays COM5 here.
  press("5");
  EXPECT_TRUE(readUntil("COM5:")) << text;
  press("Escape");
  expectExitStatus(0);
}

class WinePortTest : public WineViewerTest {
 protected:
  void sendFrame(unsigned width, unsigned height, const std::vector<std::uint8_t>& codes, unsigned shownWidth,
                 unsigned shownHeight) {
    ASSERT_TRUE(device.send(wireFrame(width, height, codes)));
    expected.draw(static_cast<int>(shownWidth), static_cast<int>(shownHeight), codes);
  }

  DeviceSide device;
  WinePort port{1, terminalPathOf(device)};
  ExpectedWindow expected;
};

TEST_F(WinePortTest, KeyOneShowsTheDeviceScreenThroughThePaletteAndEscapeEnds) {
  start();
  press("1");
  EXPECT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  EXPECT_TRUE(waitUntilOpened(device, 5s));

  sendFrame(16, 8, codeRun(16 * 8, 1), 16, 8);
  EXPECT_EQ(waitUntilWindowShows(expected.pixels), "");
  // Too wide: the clamped width is the row length, and the codes past the last row are dropped.
  sendFrame(400, 2, codeRun(400 * 2, 7), 320, 2);
  EXPECT_EQ(waitUntilWindowShows(expected.pixels), "");
  // Too tall, over the frames before it.
  sendFrame(3, 300, codeRun(3 * 300, 13), 3, 240);
  EXPECT_EQ(waitUntilWindowShows(expected.pixels), "");

  press("Escape");
  expectExitStatus(0);
  EXPECT_TRUE(waitUntilHungUp(device, 5s));
  EXPECT_EQ(process->standardError(), "");
}

TEST_F(WinePortTest, DisconnectAbsentPortAndCloseRequest) {
  start();
  press("1");
  EXPECT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  EXPECT_TRUE(waitUntilOpened(device, 5s));

  press("d");
  EXPECT_EQ(captionOnceItIs(selectPortCaption), selectPortCaption);
  EXPECT_TRUE(waitUntilHungUp(device, 20s)) << "the port is still open";

  // Nothing behind COM5: the caption stays and one line says why.
  press("5");
  const std::string error = standardErrorOnceALineIsWritten();
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  // The port's name is its device on Windows: said once.
  EXPECT_EQ(error.rfind("COM5: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not exactly one line: " << error;

  // The port was given back: the same key opens it again, and the close request ends it all.
  press("1");
  EXPECT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  sendFrame(5, 5, codeRun(25, 31), 5, 5);
  EXPECT_EQ(waitUntilWindowShows(expected.pixels), "");
  sendCloseRequest(window);
  expectExitStatus(0);
  EXPECT_TRUE(waitUntilHungUp(device, 5s));
  EXPECT_EQ(process->standardError(), error);
}

}  // namespace
