// The Windows viewer under Wine in a real window of the tests' X server. The program is started
// through scripts/windows/wine-run, which keeps the process id (the window is found by it) and
// the exit status, and hides the machine's own serial devices from Wine. A port key reaches a
// device of the test's own: COMn is mapped to <wine>/ports/comn, which WinePort points at it.
//
// Under Wine the window includes the frame Wine draws itself (no window manager runs here), so
// the client area is cut out of the window's picture before it is compared.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_window.h"

// Points COM<number> at a device (a pseudo-terminal's slave) while it lives.
class WinePort {
 public:
  WinePort(int number, const std::string& device);
  ~WinePort();
  WinePort(const WinePort&) = delete;
  WinePort& operator=(const WinePort&) = delete;

 private:
  std::string path;
};

// The 320 x 240 client area of a window's picture taken with its frame; nothing when the picture
// is smaller than that.
std::optional<Screenshot> clientAreaOf(const std::optional<Screenshot>& window);

class WineViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the viewer on the test display and waits for its window; with --no-osd unless the test
  // is about the text on screen, so that the window shows the picture alone.
  void start(const std::vector<std::string>& arguments = {});
  // Starts it with no display at all.
  void startWithoutDisplay();

  void press(const std::string& key) { sendKey(window, "key", key); }
  // The caption once it is `expected`, or the last one seen within the limit.
  std::string captionOnceItIs(const std::string& expected);
  // Until the client area shows `expected` or the limit passes; why it does not, or empty.
  std::string waitUntilWindowShows(const std::vector<std::uint32_t>& expected);
  // Standard error once it ends a line, or as it is when the limit passes.
  std::string standardErrorOnceALineIsWritten();

  void expectStillRunning();
  void expectExitStatus(int expected);

  std::unique_ptr<ChildProcess> process;
  XWindowId window = 0;
  bool onScreenText = false;  // set before start
};
