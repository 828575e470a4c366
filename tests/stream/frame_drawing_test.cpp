/*
 * Sends whole frames through the decoder and reads the canvas afterwards, checking which pixels
 * changed and to which colour. The fixture first paints the canvas white, so a pixel a frame did
 * not touch can be told by its still being white. Expected colours are 0x00RRGGBB words, except
 * where a test sets its own palette.
 */
#include <algorithm>

#include "stream_fixture.h"

namespace {

class FrameDrawingTest : public StreamTest {
 protected:
  // Every test starts from a window the previous frames turned all white.
  void SetUp() override {
    // The base reset comes first: it puts the decoder back to waiting for a header, without which
    // the white frame could be read from the middle of whatever the last test sent.
    StreamTest::SetUp();
    feed(wireFrame(320, 240, std::vector<std::uint8_t>(frameStoreCells, 0x07)));
    // Drops the white frame's record, so that `handed[0]` is the first frame the test itself
    // sends.
    handed.clear();
  }

  static std::uint32_t pixel(int x, int y) { return drawnCanvas().pixels[y * canvasWidth + x]; }

  // Every pixel outside the given top-left rectangle is still white.
  static void expectWhiteOutside(int width, int height) {
    for (int y = 0; y < canvasHeight; ++y)
      for (int x = 0; x < canvasWidth; ++x)
        if (x >= width || y >= height) {
          // ASSERT leaves this helper at the first wrong pixel, which keeps one misplaced frame
          // from printing a failure per pixel; the calling test carries on.
          ASSERT_EQ(pixel(x, y), 0xFFFFFFu) << "pixel " << x << "," << y << " was touched";
        }
  }
};

TEST_F(FrameDrawingTest, FullFrameOfOneCodeTurnsTheWholeCanvasThatColour) {
  feed(wireFrame(320, 240, std::vector<std::uint8_t>(frameStoreCells, 0x6C)));
  EXPECT_TRUE(std::all_of(std::begin(drawnCanvas().pixels), std::end(drawnCanvas().pixels),
                          [](std::uint32_t p) { return p == 0x32A23A; }));
}

TEST_F(FrameDrawingTest, SmallFrameColoursOnlyItsTopLeftPixels) {
  feed({0x00, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0xFF});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(pixel(0, 0), 0x2A0278u);
  EXPECT_EQ(pixel(1, 0), 0x4509B7u);
  expectWhiteOutside(2, 1);
}

TEST_F(FrameDrawingTest, RowsFollowTheFrameWidthAndUnlistedCodesDrawBlack) {
  // Row 1 starts at cell `width`, not at cell 320.
  feed(wireFrame(3, 2, {0x08, 0x0F, 0xFE, 0x03, 0x00, 0xC5}));
  EXPECT_EQ(pixel(0, 0), 0x000000u);
  EXPECT_EQ(pixel(1, 0), 0x000000u);
  EXPECT_EQ(pixel(2, 0), 0xCBB7D6u);
  // Pixel (0, 1) is cell 1 * 3 + 0 = 3, which holds 0x03.
  EXPECT_EQ(pixel(0, 1), 0x383838u);
  EXPECT_EQ(pixel(1, 1), 0x000000u);
  EXPECT_EQ(pixel(2, 1), 0x000000u);
  expectWhiteOutside(3, 2);
}

TEST_F(FrameDrawingTest, SmallerFrameAfterAFullOneChangesOnlyItsRectangle) {
  // The ramp gives neighbouring rows different codes, row 0 starting at 3 and row 1 at 103, so a
  // wrong row length shows up.
  const std::vector<std::uint8_t> codes = codeRamp(100 * 50, 3);
  feed(wireFrame(100, 50, codes));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(pixel(x, y), FramePalette[codes[y * 100 + x]]) << x << "," << y;
  expectWhiteOutside(100, 50);
}

TEST_F(FrameDrawingTest, EmptyFrameDrawsNothingYetHandsOnTheWholeCanvas) {
  const FrameCanvas* handedCanvas = nullptr;
  static const FrameCanvas** seen = &handedCanvas;
  // Takes the place of the fixture's recording sink, so `handed` gains nothing in this test.
  setCanvasSink([](const FrameCanvas& canvas) { *seen = &canvas; });
  feed({0x00, 0x00, 0x00, 0x00, 0xFF});
  ASSERT_EQ(handedCanvas, &drawnCanvas());
  expectWhiteOutside(0, 0);
}

TEST_F(FrameDrawingTest, DrawsWithThePaletteItWasGiven) {
  // A window whose layout is not 0x00RRGGBB gets the palette already mapped into its layout.
  PaletteWords swapped{};
  for (std::size_t code = 0; code < swapped.size(); ++code) {
    const std::uint32_t w = FramePalette[code];
    // Swaps the outer bytes and keeps the middle one: 0x2A0278 becomes 0x78022A.
    swapped[code] = ((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFF);
  }
  setCanvasPalette(swapped);
  feed(wireFrame(2, 1, {0x0A, 0x07}));
  EXPECT_EQ(pixel(0, 0), 0x78022Au);
  // White reads the same in both layouts, so it is pixel 0 that proves the swap.
  EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
}

}  // namespace
