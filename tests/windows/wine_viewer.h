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

#include "tests/support/child_process.h"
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

// A path of this machine as a Windows program is given it: drive Z: is the root, with backslashes.
std::string windowsPathOf(const std::string& path);

// The process of this machine that runs the Windows program started as `windowsPath` (its
// command line as Wine shows it begins so), once there is one; -1 when none comes within the limit.
// A program that cmd starts is its own process, not cmd's.
pid_t wineProcessOf(const std::string& windowsPath, std::chrono::milliseconds limit);

// The 320 x 240 client area of a window's picture taken with its frame; nothing when the picture
// is smaller than that.
std::optional<Screenshot> clientAreaOf(const std::optional<Screenshot>& window);

class WineViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the viewer on the test display and waits for its window; with --no-osd unless the test
  // is about the text on screen, so that the window shows the picture alone.
  void start(const std::vector<std::string>& arguments = {});
  // The same with another copy of the program (an installed one), by its path on this machine.
  void startProgram(const std::string& program, const std::vector<std::string>& arguments = {});
  // Started from a console (by cmd /c), where the program joins cmd's console: Ctrl+C, which Wine
  // makes of SIGINT to the program's own process (programPid), reaches it there as in a Windows
  // console, and its exit status is cmd's.
  // cmd first changes to `folder` (a path of this machine) where one is given.
  void startFromConsole(const std::vector<std::string>& arguments = {}, const std::string& folder = "");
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
  pid_t programPid = -1;  // the program's own process: process's, or, from a console, its child's
  XWindowId window = 0;
  bool onScreenText = false;  // set before start

 private:
  void startAndWaitForWindow(const std::string& program, const std::vector<std::string>& arguments, bool fromConsole,
                             const std::string& folder = "");
};
