// The real viewer with its port keys on pseudo-terminals the test plays the device on: keys sent
// as a user would, frames written to the device, the window's caption, picture and standard
// output read back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "screen_text.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/linux/returning_device.h"
#include "tests/support/window_captions.h"
#include "window_test_fixture.h"

// A full window of codes that cover the palette.
inline std::vector<std::uint8_t> paletteSweep() {
  std::vector<std::uint8_t> codes(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) codes[y * 320 + x] = static_cast<std::uint8_t>((x / 20 + (y / 15) * 16) % 0xFF);
  return codes;
}

inline std::vector<std::uint8_t> filled(int width, int height, std::uint8_t code) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, code);
}

// The program under test: the build's own, or the copy a run as another user was given in
// MORQA_CAPTURE_PATH where that user cannot reach the build (scripts/as-test-user.sh).
inline std::string capturePath() {
  const char* given = std::getenv("MORQA_CAPTURE_PATH");
  return given != nullptr && *given != '\0' ? given : MORQA_CAPTURE_PATH;
}

class PortCommandsTest : public WindowTest {
 protected:
  void startViewer(const std::map<int, std::string>& devices, const std::vector<std::string>& arguments = {}) {
    start(capturePath(), portEnvironment(devices), arguments);
  }

  void press(const std::string& key) { sendKey(window, "key", key); }

  void expectCaption(const std::string& expected) {
    EXPECT_EQ(waitForCaption(window, expected, std::chrono::seconds(5)), expected);
  }

  void sendFrame(DeviceSide& device, int width, int height, const std::vector<std::uint8_t>& codes) {
    ASSERT_TRUE(device.send(wireFrame(width, height, codes)));
    expected.draw(width, height, codes);
  }

  void expectWindowShowsTheFrames(int zoom = 1) {
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return differences(s, expected.pixels, zoom).empty(); },
        std::chrono::seconds(10));
    EXPECT_EQ(differences(shot, expected.pixels, zoom), "");
  }

  // Waits until standard output holds `text`; false if it never does.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         process->standardOutput().find(text) == std::string::npos;) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The window's words, read by OCR, once they hold `words`; else the last ones read within `limit`.
  std::string textOnceItHas(const std::string& words, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string text;
    waitForScreenshot(
        window, [&](const Screenshot& shot) { return readAs(text = textIn(shot), words); }, limit);
    return text;
  }

  void quit() {
    press("Escape");
    expectExitStatus(0);
  }

  ExpectedWindow expected;
};
