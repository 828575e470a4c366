/*
 * Drives the viewer from outside, with xdotool keys and close requests, and reads back its
 * caption, pixels, icon and exit status. SetUp starts a fresh process for each test with no real
 * port behind any key. Each test then ends that process itself and expects status 0, so a clean
 * exit is checked every time.
 */
#include <sstream>

#include "tests/support/window_captions.h"
#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

class ViewerWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // GTEST_SKIP in the base class returns only from the base's SetUp; without this check the
    // viewer would be started with no display.
    if (IsSkipped()) return;
    start(MORQA_CAPTURE_PATH, portEnvironment({}));
  }
};

TEST_F(ViewerWindowTest, OpensABlackWindowWithThePortCaption) {
  EXPECT_EQ(waitForCaption(window, selectPortCaption, 5s), selectPortCaption);
  const std::vector<std::uint32_t> black(320 * 240, 0);
  // onScreenText is left false, so no overlay text is expected among the black pixels. A window
  // that is not 320 x 240 fails here too.
  EXPECT_EQ(differences(screenshotOf(window), black), "");
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

TEST_F(ViewerWindowTest, EscapeActsOnItsReleaseOnly) {
  sendKey(window, "keydown", "Escape");
  // Waits 400 ms, long enough for a viewer that acts on the press to end and be noticed.
  expectStillRunning();
  sendKey(window, "keyup", "Escape");
  expectExitStatus(0);
}

TEST_F(ViewerWindowTest, CloseRequestEndsTheProgram) {
  sendCloseRequest(window);
  expectExitStatus(0);
}

TEST_F(ViewerWindowTest, KeysWithoutACommandChangeNothing) {
  for (const char* key :
       {"KP_1", "KP_2", "KP_3", "KP_4", "KP_5", "KP_6", "KP_7", "KP_8", "KP_End", "0", "9", "x", "F1"})
    sendKey(window, "key", key);
  // The wait also gives a caption change time to appear before the single read below.
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

// The icon task bars read (_NET_WM_ICON: width, height, then a 0xAARRGGBB word a pixel), as xprop
// gives it, is the package's SVG as librsvg draws it at that size and Pillow reads it back.
TEST_F(ViewerWindowTest, TheWindowsIconIsThePackagesPicture) {
  ChildProcess xprop(
      "/usr/bin/xprop", {"DISPLAY=" + testDisplay()},
      {"-id", std::to_string(window), "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\\n", "_NET_WM_ICON"});
  ASSERT_EQ(xprop.waitForExit(10s), 0) << xprop.standardError();
  std::string icon = xprop.standardOutput();
  ASSERT_EQ(icon.rfind("_NET_WM_ICON=", 0), 0u) << "no icon: " << icon;
  icon = icon.substr(icon.find('=') + 1);
  std::vector<unsigned long> words;
  std::istringstream numbers(icon);
  // stoul skips the space after each comma and stops at the final newline.
  for (std::string word; std::getline(numbers, word, ',');) words.push_back(std::stoul(word));
  ASSERT_GE(words.size(), 2u);
  const std::string size = std::to_string(words[0]);
  // Two size words come before the pixels, so a 32 x 32 icon has 1026 words.
  ASSERT_EQ(words.size(), 2 + words[0] * words[1]) << icon;

  // Prints the pixels as xprop does, in decimal with commas: opaque red becomes 4294901760.
  const std::string drawing =
      "import io, subprocess, sys\n"
      "from PIL import Image\n"
      "png = subprocess.run(['rsvg-convert', '-w', sys.argv[1], '-h', sys.argv[2], sys.argv[3]],\n"
      "                     check=True, capture_output=True).stdout\n"
      "image = Image.open(io.BytesIO(png)).convert('RGBA')\n"
      "print(', '.join(str(a << 24 | r << 16 | g << 8 | b) for r, g, b, a in image.getdata()))\n";
  ChildProcess svg("/usr/bin/python3", {}, {"-c", drawing, size, std::to_string(words[1]), MORQA_ICON_SVG_PATH});
  ASSERT_EQ(svg.waitForExit(20s), 0) << svg.standardError();
  std::vector<unsigned long> expected;
  std::istringstream drawn(svg.standardOutput());
  for (std::string word; std::getline(drawn, word, ',');) expected.push_back(std::stoul(word));
  const std::vector<unsigned long> pixels(words.begin() + 2, words.end());
  EXPECT_TRUE(pixels == expected) << "the icon is not the SVG's picture";
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

}  // namespace
