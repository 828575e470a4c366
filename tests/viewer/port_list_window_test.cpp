// The ports the window offers, kept up to date with no key pressed: a MORQA_COM<n> path that
// appears is listed and one that goes is taken off, read back by OCR from real windows; a device
// given by --port PATH gets a key for the run that opens it again once it is back; and what the
// connection's keys say on screen when there is no connection.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "port_test_fixture.h"
#include "screen_text.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "Plug in the device's USB adapter: it is listed here when it appears" wraps after "it is", which
// OCR at times reads as "i-": the line's two ends say it is there.
bool showsPlugInLine(const std::string& text) {
  return readAs(text, "Plug in the device's USB adapter") && readAs(text, "listed here when it appears");
}

class PortListWindowTest : public PortCommandsTest {
 protected:
  void SetUp() override {
    PortCommandsTest::SetUp();
    onScreenText = true;
  }

  // The words on screen once the picture changes from `before`, within `limit`.
  std::string textOnceChangedFrom(const Screenshot& before, std::chrono::milliseconds limit) {
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& now) { return now.pixels != before.pixels; }, limit);
    return shot && shot->pixels != before.pixels ? textIn(*shot) : "";
  }
};

TEST_F(PortListWindowTest, PathThatAppearsAfterStartIsListedWithinASecondAndGoesWhenRemoved) {
  TempDir folder("morqa-ports");
  const std::string chosen = folder / "com2";
  startViewer({{2, chosen}}, {"--zoom", "3"});
  const std::string empty = textOnceItHas("h for help");
  EXPECT_TRUE(showsPlugInLine(empty)) << empty;
  EXPECT_FALSE(readAs(empty, "COM2")) << empty;

  DeviceSide device;
  const auto before = screenshotOf(window);
  ASSERT_TRUE(before);
  fs::create_symlink(device.portName(), chosen);
  const std::string listed = textOnceChangedFrom(*before, 1s);
  // The folder's name ends in random letters, which OCR may not all get right (nor the space
  // after them): the line's start and its description say which port it is.
  EXPECT_TRUE(readAs(listed, "2 COM2 /tmp/") && readAs(listed, "chosen by MORQA")) << listed;
  EXPECT_FALSE(readAs(listed, "Plug in")) << listed;

  const auto withPort = screenshotOf(window);
  ASSERT_TRUE(withPort);
  fs::remove(chosen);
  const std::string gone = textOnceChangedFrom(*withPort, 1s);
  EXPECT_TRUE(showsPlugInLine(gone)) << gone;
  EXPECT_FALSE(readAs(gone, "COM2")) << gone;
  quit();
}

// A pseudo-terminal under a given number, as the device plugged in again: the numbers below it are
// taken and held while it is made, one above it means another holds it for now.
std::unique_ptr<DeviceSide> deviceNumbered(const std::string& wanted) {
  const auto number = [](const std::string& path) { return std::stoi(path.substr(path.rfind('/') + 1)); };
  std::vector<std::unique_ptr<DeviceSide>> held;
  for (const auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    auto device = std::make_unique<DeviceSide>();
    if (terminalPathOf(*device) == wanted) return device;
    if (number(terminalPathOf(*device)) < number(wanted))
      held.push_back(std::move(device));
    else
      std::this_thread::sleep_for(10ms);
  }
  return nullptr;
}

TEST_F(PortListWindowTest, DeviceGivenByPathIsOpenedAgainByTheKeyItWasGiven) {
  auto device = std::make_unique<DeviceSide>();
  const std::string path = terminalPathOf(*device);
  // Held open, the terminal keeps its number after the cable is out, until the test makes the
  // device anew: nobody else can take it meanwhile.
  const int keepsTheNumber = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(keepsTheNumber, 0) << path;
  startViewer({}, {"--port", path, "--zoom", "3"});
  expectCaption(connectedCaption);
  device->unplug();
  expectCaption(selectPortCaption);
  EXPECT_TRUE(waitForOutput(path + ": Input/output error (was the device unplugged?); a pseudo-terminal's number goes "
                                   "to the next terminal anyone opens, so it is not opened again by itself: press 1 "
                                   "when the device is back\n"))
      << process->standardOutput();
  // OCR reads a terminal's number's 0 as @ now and then: the console line above holds the path whole.
  const std::string hint = textOnceItHas("(--port)");
  EXPECT_TRUE(readAs(hint, "1 /dev/pts/") && readAs(hint, " (--port)")) << hint;

  device.reset();
  close(keepsTheNumber);
  device = deviceNumbered(path);
  ASSERT_TRUE(device) << path << " did not come free again";
  EXPECT_FALSE(waitUntilOpened(*device, 500ms)) << "a pseudo-terminal was opened again by itself";
  press("1");
  expectCaption(connectedCaption);
  sendFrame(*device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames(3);
  quit();
}

// The connection says nothing to the window itself: the program puts the answer on screen.
TEST_F(PortListWindowTest, StatisticsKeyWithNoConnectionSaysSoOnScreenOnly) {
  startViewer({}, {"--zoom", "3"});
  const std::string hint = textOnceItHas("h for help");
  ASSERT_TRUE(readAs(hint, "h for help")) << hint;
  press("i");
  const std::string text = textOnceItHas("Not connected: no statistics to show", 5s);
  EXPECT_TRUE(readAs(text, "Not connected: no statistics to show")) << text;
  quit();
  EXPECT_EQ(process->standardOutput().find("Not connected"), std::string::npos) << process->standardOutput();
}

}  // namespace
