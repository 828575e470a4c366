// Starts every test from the start-up state (cleared store, decoder waiting for a header) and
// records what the drawing hands on after each frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stream/screen_stream.h"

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

// The wire form of a frame: big-endian width and height as sent (before any clamping), the codes,
// and the end byte.
inline std::vector<std::uint8_t> wireFrame(unsigned width, unsigned height, const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> bytes(4 + codes.size() + 1);
  bytes[0] = static_cast<std::uint8_t>(width >> 8);
  bytes[1] = static_cast<std::uint8_t>(width);
  bytes[2] = static_cast<std::uint8_t>(height >> 8);
  bytes[3] = static_cast<std::uint8_t>(height);
  std::copy(codes.begin(), codes.end(), bytes.begin() + 4);
  bytes.back() = 0xFF;
  return bytes;
}

// Codes 0x00..0xFE repeated: every code a frame may carry, never the end byte.
inline std::vector<std::uint8_t> codeRamp(std::size_t count, unsigned offset = 0) {
  std::vector<std::uint8_t> codes(count);
  for (std::size_t i = 0; i < count; ++i) codes[i] = static_cast<std::uint8_t>((i + offset) % 0xFF);
  return codes;
}
