// The display going away under a running viewer, on an X server of the test's own that it stops.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/linux/device_line.h"
#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

// Waits until `text` of a child has a complete line, which it returns without its end.
std::string firstLine(const std::function<std::string()>& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string now = text();
    if (const auto end = now.find('\n'); end != std::string::npos) return now.substr(0, end);
    std::this_thread::sleep_for(20ms);
  }
  return "";
}

TEST(DisplayLostTest, ViewerSaysSoAndEndsInsteadOfHanging) {
  // Xvfb writes the number of the display it chose to standard output once it takes clients.
  ChildProcess server("/usr/bin/Xvfb", {}, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  const std::string number = firstLine([&] { return server.standardOutput(); }, 20s);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << server.standardError();

  DeviceSide device;
  std::vector<std::string> environment = portEnvironment({{1, device.portName()}});
  environment.insert(environment.end(), {"DISPLAY=:" + number, "SDL_VIDEODRIVER", "SDL_WINDOWID"});
  ChildProcess viewer(MORQA_CAPTURE_PATH, environment);
  // The key listing comes once the window is up.
  ASSERT_FALSE(firstLine([&] { return viewer.standardOutput(); }, 20s).empty()) << viewer.standardError();

  kill(server.pid(), SIGTERM);
  const auto status = viewer.waitForExit(10s);
  ASSERT_TRUE(status.has_value()) << "the viewer hung when its display went away";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(viewer.standardError(), "Lost the connection to the display (was the X server stopped?)\n");
}

}  // namespace
