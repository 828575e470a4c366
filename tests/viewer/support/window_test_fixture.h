// Runs one program under test in a real window on the tests' X server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream/palette.h"
#include "tests/support/child_process.h"
#include "tools/wire_frame.h"
#include "x_window.h"

inline std::string noDevice(int key) { return "/nonexistent/morqa-test-COM" + std::to_string(key); }

// Every port key has a device path of the test's choosing, so that no key can ever reach a real
// port of this machine (the kernel's console among them).
inline std::vector<std::string> portEnvironment(const std::map<int, std::string>& devices) {
  std::vector<std::string> environment;
  for (int key = 1; key <= 8; ++key) {
    const auto chosen = devices.find(key);
    environment.push_back("MORQA_COM" + std::to_string(key) + "=" +
                          (chosen != devices.end() ? chosen->second : noDevice(key)));
  }
  return environment;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testDisplay().empty())
      GTEST_SKIP() << "no X server for the window tests (run them through scripts/run-tests.sh)";
  }

  // Starts the program on the test display and waits for its window. The viewer runs with
  // --no-osd unless the test is about the text on screen, so that its window shows the picture
  // alone.
  void start(const std::string& program, std::vector<std::string> environment = {},
             std::vector<std::string> arguments = {}) {
    const auto viewerPath = [](const std::string& path) { return path.ends_with("/morqa-capture"); };
    const bool isViewer = viewerPath(program) || std::any_of(arguments.begin(), arguments.end(), viewerPath);
    if (isViewer && !onScreenText) arguments.emplace_back("--no-osd");
    // The tests read standard error as a user would; a leak-checking build would otherwise add its
    // list of the system-library suppressions it used.
    environment.insert(environment.end(), {"DISPLAY=" + testDisplay(), "SDL_VIDEODRIVER", "SDL_WINDOWID",
                                           "LSAN_OPTIONS=print_suppressions=0"});
    std::optional<XWindowId> found;
    // The test X server now and then drops a new connection at once, and the program then rightly
    // finds no display; that says nothing of the program, so it is started again.
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      process = std::make_unique<ChildProcess>(program, environment, arguments);
      found = windowOrExit();
      if (!found && !droppedByTheServer()) break;
    }
    ASSERT_TRUE(found) << "no window appeared; standard error: " << process->standardError();
    window = *found;
  }

  // The program's window, or nothing once it has ended or 20 s have passed.
  std::optional<XWindowId> windowOrExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<XWindowId> found;
    while (!(found = waitForWindowOf(process->pid(), std::chrono::milliseconds(200))) && !process->hasExited() &&
           std::chrono::steady_clock::now() < deadline) {
    }
    return found;
  }

  bool droppedByTheServer() {
    return process->hasExited() && process->waitForExit(std::chrono::milliseconds(0)) == 1 &&
           process->standardError().find("no display found") != std::string::npos;
  }

  // Lets a wrong reaction to what was just sent happen before the test looks.
  void expectStillRunning() {
    EXPECT_FALSE(process->waitForExit(std::chrono::milliseconds(400)).has_value())
        << "the program ended; standard error: " << process->standardError();
  }

  void expectExitStatus(int expected) {
    const auto status = process->waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, expected) << process->standardError();
  }

  std::unique_ptr<ChildProcess> process;
  XWindowId window = 0;
  bool onScreenText = false;  // set before start
};

// What the window should show, built up frame by frame as the drawing rules say: a frame colours
// its top-left width x height pixels and leaves the rest.
struct ExpectedWindow {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 240, 0);

  void draw(int width, int height, const std::vector<std::uint8_t>& codes) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * 320 + x] = FramePalette[codes[y * width + x]];
  }
};

// Why a screenshot is not the expected 320 x 240 picture drawn at `zoom` (every pixel a zoom x zoom
// block), or empty when it is.
inline std::string differences(const std::optional<Screenshot>& shot, const std::vector<std::uint32_t>& expected,
                               int zoom = 1) {
  if (!shot) return "no screenshot could be taken";
  if (shot->width != 320 * zoom || shot->height != 240 * zoom)
    return "window is " + std::to_string(shot->width) + "x" + std::to_string(shot->height);
  std::size_t wrong = 0;
  int firstX = 0, firstY = 0;
  for (int y = 0; y < shot->height; ++y)
    for (int x = 0; x < shot->width; ++x)
      if (shot->at(x, y) != expected[(y / zoom) * 320 + x / zoom] && wrong++ == 0) firstX = x, firstY = y;
  if (wrong == 0) return "";
  char detail[160];
  std::snprintf(detail, sizeof detail, "%zu pixels differ; first at %d,%d: 0x%06X instead of 0x%06X", wrong, firstX,
                firstY, shot->at(firstX, firstY), expected[(firstY / zoom) * 320 + firstX / zoom]);
  return detail;
}
