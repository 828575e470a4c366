// What a user without root meets with a port: while the viewer holds it, another program is
// refused; once the viewer lets go, the port is as it was, so the user's next connection and the
// next run get it. Root passes the port's exclusive mark and would see none of this, so these run
// as a normal user: scripts/as-test-user.sh drops to one (ctest runs them through it). So does
// the first screenshot of a new account, which has only the folders a normal user makes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "picture_files.h"
#include "port_test_fixture.h"
#include "tests/support/eventually.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy",
                                            "LSAN_OPTIONS=print_suppressions=0"};
const std::string busyLine = ": busy, already open in another program\n";

bool asRoot() { return geteuid() == 0; }

// Another program after the port: a headless run that would take one frame from it.
std::unique_ptr<ChildProcess> startHeadlessRun(const std::string& port) {
  return std::make_unique<ChildProcess>(capturePath(), noDisplay,
                                        std::vector<std::string>{"--no-window", "--port", port, "--frames=1"});
}

class NormalUserWindowTest : public PortCommandsTest {
 protected:
  void SetUp() override {
    if (asRoot()) GTEST_SKIP() << "root passes the port's mark: run through scripts/as-test-user.sh";
    PortCommandsTest::SetUp();
  }
};

TEST_F(NormalUserWindowTest, OneDThenOneConnectsAgainAndNobodyElseGetsThePortMeanwhile) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  press("1");
  expectCaption(connectedCaption);

  const auto other = startHeadlessRun(device.portName());
  EXPECT_EQ(other->waitForExit(20s), 1);
  EXPECT_EQ(other->standardError(), device.portName() + busyLine);

  press("d");
  expectCaption(selectPortCaption);
  ASSERT_TRUE(waitUntilHungUp(device, 5s));
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 40, 30, filled(40, 30, 0x5D));
  expectWindowShowsTheFrames();
  quit();
  EXPECT_EQ(process->standardError(), "");
}

TEST(NormalUserHeadlessTest, TwoRunsInARowAgainstOneHeldPseudoTerminalBothSucceed) {
  if (asRoot()) GTEST_SKIP() << "root passes the port's mark: run through scripts/as-test-user.sh";
  DeviceSide device;  // held by the test, the device's end, all along
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto capture = startHeadlessRun(device.portName());
    ASSERT_TRUE(waitUntilOpened(device, 20s)) << capture->standardError();
    ASSERT_TRUE(device.send(wireFrame(4, 2, filled(4, 2, 0x21))));
    EXPECT_EQ(capture->waitForExit(20s), 0) << capture->standardError();
    EXPECT_EQ(capture->standardError().find(busyLine), std::string::npos) << capture->standardError();
    ASSERT_TRUE(waitUntilHungUp(device, 5s));
  }
}

// The menu entry's command (packaging/morqa-capture.desktop, read by the build), for an account
// whose home is `home`.
class MenuEntryTest : public NormalUserWindowTest {
 protected:
  void startFromTheMenuEntry() {
    std::istringstream command(MORQA_MENU_COMMAND);
    std::string program;
    command >> program;
    ASSERT_EQ(program, "morqa-capture");
    std::vector<std::string> arguments;
    for (std::string word; command >> word;) arguments.push_back(word);
    std::vector<std::string> environment = portEnvironment({});
    environment.insert(environment.end(), {"HOME=" + home.path(), "XDG_CONFIG_HOME"});
    start(capturePath(), environment, arguments);
  }

  TempDir home{"morqa-new-account"};
  const std::string captures = home.path() + "/Pictures/Morqa Screen Capture";
};

// A new account has no Pictures folder yet: s makes it and the captures' folder in it, and the
// PNG is there, a 320x240 picture, with nothing said on standard error.
TEST_F(MenuEntryTest, TheFirstScreenshotOnANewAccountMakesItsFolders) {
  startFromTheMenuEntry();
  press("s");
  ASSERT_TRUE(waitForOutput(captures + "/morqa-")) << process->standardOutput() << process->standardError();
  quit();
  EXPECT_EQ(process->standardError(), "");
  std::string saved;
  for (const std::string& line : linesOf(process->standardOutput()))
    if (line.starts_with(captures + "/")) saved = line;
  ASSERT_TRUE(saved.ends_with(".png")) << saved;
  std::ifstream png(saved, std::ios::binary);
  unsigned char start[24] = {};
  ASSERT_TRUE(png.read(reinterpret_cast<char*>(start), sizeof start)) << saved << " is not there";
  const auto big = [&](int at) { return start[at] << 24 | start[at + 1] << 16 | start[at + 2] << 8 | start[at + 3]; };
  EXPECT_EQ(std::string(reinterpret_cast<char*>(start) + 12, 4), "IHDR");
  EXPECT_EQ(big(16), 320);
  EXPECT_EQ(big(20), 240);
}

// A Pictures that is a file: the line names the folder that cannot be made once, with why.
TEST_F(MenuEntryTest, AFolderThatCannotBeMadeIsNamedOnce) {
  std::ofstream(home / "Pictures") << "not a folder";
  startFromTheMenuEntry();
  press("s");
  ASSERT_TRUE(eventually([&] { return !process->standardError().empty(); }));
  // The screenshot asked for was not written.
  press("Escape");
  expectExitStatus(1);
  const auto lines = linesOf(process->standardError());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Cannot make the folder " + captures + ": Not a directory");
}

}  // namespace
