// Starts every test from the start-up state (cleared store, decoder waiting for a header) and
// records each frame handed on, drawing it into a picture as the viewer's fan-out does.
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
  // Static, for the frame-end handler is a plain function; defined in stream_fixture.cpp.
  static std::vector<HandedFrame> handed;
  static CodePicture picture;
  static PictureRect lastChanged;

  void SetUp() override {
    screenDecoder = ScreenDecoder{};
    clearFrameStore();
    picture = CodePicture{};
    handed.clear();
    setFrameEndHandler([](const FrameStore& frame) {
      handed.push_back({frame.width, frame.height, screenDecoder.pixelCount});
      lastChanged = drawFrameCodes(picture, frame.cells, frame.width, frame.height);
    });
  }
  void TearDown() override { setFrameEndHandler(nullptr); }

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
