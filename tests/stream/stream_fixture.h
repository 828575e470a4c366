// Starts every test from the start-up state (cleared store, decoder waiting for a header) and
// records what the drawing hands on after each frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stream/screen_stream.h"
#include "tools/wire_frame.h"

struct HandedFrame {
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t pixelCount;  // as the decoder held it while the frame was drawn
};

class StreamTest : public ::testing::Test {
 protected:
  static inline std::vector<HandedFrame> handed;

  void SetUp() override {
    screenDecoder = ScreenDecoder{};
    clearFrameStore();
    setCanvasPalette(FramePalette);
    handed.clear();
    setCanvasSink([](const FrameCanvas&) {
      handed.push_back({frameStore.width, frameStore.height, screenDecoder.pixelCount});
    });
  }
  void TearDown() override { setCanvasSink(nullptr); }

  static void feed(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) decodeByte(b);
  }
};

// Codes 0x00..0xFE repeated: every code a frame may carry, never the end byte.
inline std::vector<std::uint8_t> codeRamp(std::size_t count, unsigned offset = 0) {
  std::vector<std::uint8_t> codes(count);
  for (std::size_t i = 0; i < count; ++i) codes[i] = static_cast<std::uint8_t>((i + offset) % 0xFF);
  return codes;
}
