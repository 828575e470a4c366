// A real window of a program under test on the tests' own X server: found by the program's pid,
// its caption read, keys sent to it with xdotool, a close request sent to it as a window manager
// would, and its picture taken with xwd.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using XWindowId = unsigned long;

// The display the window tests run on (MORQA_TEST_DISPLAY), or empty when none was started.
std::string testDisplay();

std::optional<XWindowId> waitForWindowOf(pid_t pid, std::chrono::milliseconds limit);

std::string windowCaption(XWindowId window);
// Waits until the caption is `expected`; returns the last caption seen.
std::string waitForCaption(XWindowId window, const std::string& expected, std::chrono::milliseconds limit);

// One xdotool keyboard action on the window: "key", "keydown" or "keyup" with a key name.
void sendKey(XWindowId window, const std::string& action, const std::string& keyName);

// The WM_DELETE_WINDOW client message a window manager sends when the user closes a window.
void sendCloseRequest(XWindowId window);

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row-major
  std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

std::optional<Screenshot> screenshotOf(XWindowId window);

// Takes screenshots until one satisfies `wanted` or the limit passes; returns the last one taken.
std::optional<Screenshot> waitForScreenshot(XWindowId window, const std::function<bool(const Screenshot&)>& wanted,
                                            std::chrono::milliseconds limit);
