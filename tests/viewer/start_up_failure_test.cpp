#include <gtest/gtest.h>

#include <thread>

#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

// None of these may reach a display: the program must find out by itself that it has none.
// Nor is XDG_RUNTIME_DIR set, as on a machine where no one has logged in to a desktop: the only line
// must still be the program's own.
const std::vector<std::string> withoutDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_WINDOWID",
                                                 "XDG_RUNTIME_DIR"};

std::vector<std::string> plus(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

struct FailureCase {
  const char* name;
  std::vector<std::string> environment;
  std::string messageStart;
  std::string exactMessage;  // empty when SDL's own reason follows messageStart
};

class StartUpFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailureTest, PrintsOneLineAndExitsWithStatus1) {
  const FailureCase& c = GetParam();
  ChildProcess program(MORQA_CAPTURE_PATH, c.environment);
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 1);

  const std::string message = program.standardError();
  if (!c.exactMessage.empty()) {
    EXPECT_EQ(message, c.exactMessage);
  } else {
    EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
    EXPECT_GT(message.size(), c.messageStart.size() + 1) << "SDL's reason is missing";
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "not exactly one line: " << message;
  }
  EXPECT_EQ(program.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartUpFailureTest,
    ::testing::Values(FailureCase{"UnknownVideoDriver", plus(withoutDisplay, {"SDL_VIDEODRIVER=nonexistent"}),
                                  "Unable to init SDL: ", ""},
                      FailureCase{"BadWindowId", plus(withoutDisplay, {"SDL_VIDEODRIVER=dummy", "SDL_WINDOWID=bogus"}),
                                  "Unable to set X_ResolutionxY_Resolution video: ", ""},
                      FailureCase{"NoDisplay", withoutDisplay, "",
                                  "Unable to init SDL: no display found (is DISPLAY set to a running X server?)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUpTest, OffScreenDriverChosenOnPurposeRuns) {
  ChildProcess program(MORQA_CAPTURE_PATH, plus(withoutDisplay, {"SDL_VIDEODRIVER=dummy"}));
  // Give a refusal time to happen; a program that runs shows nothing else.
  EXPECT_FALSE(program.waitForExit(1500ms).has_value()) << program.standardError();
  EXPECT_EQ(program.standardError(), "");
}

}  // namespace
