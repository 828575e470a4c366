// --expect in the window: the words it shows while it waits and once a reference is met, read
// back by OCR, and a played file that gives the same outcome at its pace, with --fast and with no
// window.
#include <chrono>

#include "picture_files.h"
#include "port_test_fixture.h"
#include "raw_file_model.h"
#include "screen_check_files.h"
#include "screen_text.h"

namespace {

using namespace std::chrono_literals;

constexpr PictureRect block{50, 60, 10, 5};
const CodeCanvas A = canvasOf(0x1C);
const CodeCanvas B = canvasOf(0x6C);
const CodeCanvas C = withBlock(B, block, 0x07);

std::vector<std::uint8_t> wholeFrame(const CodeCanvas& canvas) { return wireFrame(canvasWidth, canvasHeight, canvas); }

std::vector<std::string> linesHolding(const std::string& text, const std::string& words) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(text))
    if (line.find(words) != std::string::npos) found.push_back(line);
  return found;
}

class ScreenCheckWindowTest : public PortCommandsTest {
 protected:
  void writeReferences() {
    ASSERT_TRUE(writeReference(folder / "a.png", A));
    ASSERT_TRUE(writeReference(folder / "b.png", B));
    ASSERT_TRUE(writeReference(folder / "c.png", C));
  }

  TempDir folder;
};

// Counts without a 0, which OCR reads in the window's font as an 8 as often as not.
TEST_F(ScreenCheckWindowTest, TheWindowSaysWhatItWaitsForAndWhatWasMet) {
  writeReferences();
  onScreenText = true;
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--port", "1", "--zoom", "3", "--expect", folder / "a.png", "--expect",
                                         folder / "b.png", "--within", "60"});
  // Bytes written before the port is open are the line's past, which the connection drops.
  expectCaption(connectedCaption);
  sendFrame(device, canvasWidth, canvasHeight, withBlock(A, {100, 100, 11, 11}, 0x07));
  std::string text = textOnceItHas("a.png: 121 pixels differ");
  EXPECT_TRUE(readAs(text, "Waiting for")) << text;
  EXPECT_TRUE(readAs(text, "a.png: 121 pixels differ")) << text;

  sendFrame(device, canvasWidth, canvasHeight, A);
  text = textOnceItHas("a.png matched after");
  EXPECT_TRUE(readAs(text, "a.png matched after")) << text;
  sendFrame(device, canvasWidth, canvasHeight, withBlock(B, {10, 200, 7, 7}, 0x07));
  text = textOnceItHas("b.png: 49 pixels differ");
  EXPECT_TRUE(readAs(text, "b.png: 49 pixels differ")) << text;

  sendFrame(device, canvasWidth, canvasHeight, B);
  text = textOnceItHas("b.png matched after");
  EXPECT_TRUE(readAs(text, "b.png matched after")) << text;
  // The last words stay a moment; then the run ends with the check's status.
  expectExitStatus(0);
  const std::vector<std::string> matched = linesHolding(process->standardOutput(), " matched after ");
  ASSERT_EQ(matched.size(), 2u) << process->standardOutput();
  EXPECT_TRUE(matched[1].starts_with(folder / "b.png matched after ")) << matched[1];
  EXPECT_TRUE(matched[1].ends_with(" s (frame 4)")) << matched[1];
}

// A at 0.1 s, B at 0.5 s and C at 2.0 s, each reference given 1 s: C comes after its time ran
// out, whatever the pace the file is played at.
TEST_F(ScreenCheckWindowTest, APlayedFileGivesTheSameOutcomeAtItsPaceFastAndWithoutAWindow) {
  writeReferences();
  const std::string raw = folder / "line.raw";
  writeRawFile(raw, {wholeFrame(A), wholeFrame(B), wholeFrame(C)}, {100'000, 400'000, 1'500'000});
  const std::vector<std::string> check = {"--play",         raw,        "--expect",       folder / "a.png", "--expect",
                                          folder / "b.png", "--expect", folder / "c.png", "--within",       "1"};
  const std::vector<std::string> said = {folder / "a.png matched after 0.0 s (frame 1)",
                                         folder / "b.png matched after 0.4 s (frame 2)",
                                         folder / "c.png: not seen within 1 s: 50 pixels differ, within 50,60 10x5"};

  struct Mode {
    const char* name;
    std::vector<std::string> options;
    bool windowed;
  };
  for (const Mode& mode :
       {Mode{"at its pace", {}, true}, Mode{"--fast", {"--fast"}, true}, Mode{"--no-window", {"--no-window"}, false}}) {
    SCOPED_TRACE(mode.name);
    std::remove((folder / "c.actual.png").c_str());
    std::vector<std::string> arguments = check;
    arguments.insert(arguments.end(), mode.options.begin(), mode.options.end());
    std::string output, error;
    if (mode.windowed) {
      start(MORQA_CAPTURE_PATH, portEnvironment({}), arguments);
      expectExitStatus(4);
      output = process->standardOutput();
      error = process->standardError();
    } else {
      ChildProcess headless(MORQA_CAPTURE_PATH, {"DISPLAY", "SDL_VIDEODRIVER=nonexistent"}, arguments);
      EXPECT_EQ(headless.waitForExit(30s), 4) << headless.standardOutput() << headless.standardError();
      output = headless.standardOutput();
      error = headless.standardError();
    }
    std::vector<std::string> lines = linesHolding(output, " matched after ");
    const std::vector<std::string> notSeen = linesHolding(error, ": not seen ");
    lines.insert(lines.end(), notSeen.begin(), notSeen.end());
    EXPECT_EQ(lines, said) << output << error;
    std::string decodeError;
    const auto actual = decodePictures(folder / "c.actual.png", decodeError);
    ASSERT_TRUE(actual) << decodeError;
    EXPECT_TRUE(actual->front().pixels == coloursOf(B)) << "the picture at the deadline was not B";
  }
}

}  // namespace
