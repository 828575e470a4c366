// What a user without root meets with a port: while the viewer holds it, another program is
// refused; once the viewer lets go, the port is as it was, so the user's next connection and the
// next run get it. Root passes the port's exclusive mark and would see none of this, so these run
// as a normal user: scripts/as-test-user.sh drops to one (ctest runs them through it).
#include <unistd.h>

#include "port_test_fixture.h"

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

}  // namespace
