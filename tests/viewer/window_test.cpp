#include "tests/support/window_captions.h"
#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

class ViewerWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    start(MORQA_CAPTURE_PATH, portEnvironment({}));
  }
};

TEST_F(ViewerWindowTest, OpensABlackWindowWithThePortCaption) {
  EXPECT_EQ(waitForCaption(window, selectPortCaption, 5s), selectPortCaption);
  const std::vector<std::uint32_t> black(320 * 240, 0);
  EXPECT_EQ(differences(screenshotOf(window), black), "");
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

TEST_F(ViewerWindowTest, EscapeActsOnItsReleaseOnly) {
  sendKey(window, "keydown", "Escape");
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
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

}  // namespace
