/*
 * Checks the two steps that make a picture ready for the screen: shrinkToFit brings it within 320
 * x 240 while keeping its shape, and frameFromImage turns a picture into one palette code per
 * pixel. The pictures are built in memory as packed red, green and blue bytes, row after row, so
 * the expected result follows from how they were made.
 */
#include "tools/image_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "stream/palette.h"

namespace {

RgbImage solid(int width, int height, std::uint32_t colour) {
  RgbImage image{width, height, {}};
  // Three bytes per pixel, red first; the casts keep the low eight bits, so 0x123456 is stored as
  // 0x12, 0x34, 0x56.
  for (int i = 0; i < width * height; ++i) {
    image.rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
    image.rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
    image.rgb.push_back(static_cast<std::uint8_t>(colour));
  }
  return image;
}

struct FitCase {
  int width, height;
  int fittedWidth, fittedHeight;
};

class ShrinkToScreen : public testing::TestWithParam<FitCase> {};

TEST_P(ShrinkToScreen, KeepsTheShapeWithinTheScreen) {
  const FitCase& c = GetParam();
  const RgbImage fitted = shrinkToFit(solid(c.width, c.height, 0x123456), 320, 240);
  EXPECT_EQ(fitted.width, c.fittedWidth);
  EXPECT_EQ(fitted.height, c.fittedHeight);
  // Must hold before the last pixel is read below, as that read relies on the buffer matching the
  // size.
  ASSERT_EQ(fitted.rgb.size(), std::size_t(fitted.width) * fitted.height * 3);
  EXPECT_EQ(fitted.pixel(fitted.width - 1, fitted.height - 1), 0x123456u);  // averages of one colour
}

// The tighter side sets the scale: 1000 x 100 shrinks by 320/1000 to 320 x 32, and 100 x 1000 by
// 240/1000 to 24 x 240. For 8192 x 8 the height would be 0.3, so it is held at 1. Pictures that
// already fit, such as 10 x 10, are not enlarged.
INSTANTIATE_TEST_SUITE_P(Cases, ShrinkToScreen,
                         testing::Values(FitCase{640, 480, 320, 240}, FitCase{320, 240, 320, 240},
                                         FitCase{10, 10, 10, 10}, FitCase{1000, 100, 320, 32},
                                         FitCase{100, 1000, 24, 240}, FitCase{321, 1, 320, 1}, FitCase{1, 5000, 1, 240},
                                         FitCase{8192, 8, 320, 1}, FitCase{1920, 1080, 320, 180}),
                         [](const testing::TestParamInfo<FitCase>& info) {
                           // gtest needs distinct test names made of letters, digits and
                           // underscores, so two cases may not share the same width and height.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(ShrinkToFit, AveragesTheAreaEachPixelCovers) {
  // Columns alternate black and white: halving the width gives mid grey.
  RgbImage stripes{640, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 640; ++x) stripes.rgb.insert(stripes.rgb.end(), 3, x % 2 ? 255 : 0);
  const RgbImage fitted = shrinkToFit(stripes, 320, 240);
  ASSERT_EQ(fitted.width, 320);
  ASSERT_EQ(fitted.height, 1);
  // Each result pixel covers two black and two white ones: 510 / 4 = 127.5, which has to round up
  // to 128.
  EXPECT_TRUE(std::all_of(fitted.rgb.begin(), fitted.rgb.end(), [](std::uint8_t v) { return v == 128; }));
}

TEST(ShrinkToFit, KeepsWhereThingsAre) {
  // Left half red, right half blue, at twice the screen's size.
  RgbImage halves{640, 480, {}};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t c = x < 320 ? 0xFF0000 : 0x0000FF;
      halves.rgb.insert(halves.rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
  const RgbImage fitted = shrinkToFit(halves, 320, 240);
  EXPECT_EQ(fitted.pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(fitted.pixel(159, 239), 0xFF0000u);
  // Column 159 covers source columns 318 and 319, column 160 covers 320 and 321. The colour edge
  // falls between them, so any mixed colour here means the areas are shifted.
  EXPECT_EQ(fitted.pixel(160, 0), 0x0000FFu);
  EXPECT_EQ(fitted.pixel(319, 239), 0x0000FFu);
}

TEST(FrameFromImage, SmallPictureKeepsItsSizeAndItsPaletteColours) {
  // Of the black codes only 0x00 can be listed, because black is always turned back into 0x00.
  const std::uint8_t codes[] = {0x07, 0x0A, 0xFE, 0x00, 0x6C, 0x03};
  RgbImage image{3, 2, {}};
  for (std::uint8_t code : codes) {
    const std::uint32_t word = FramePalette[code];
    image.rgb.insert(image.rgb.end(), {std::uint8_t(word >> 16), std::uint8_t(word >> 8), std::uint8_t(word)});
  }
  const WireFrame frame = frameFromImage(image);
  EXPECT_EQ(frame.width, 3);
  EXPECT_EQ(frame.height, 2);
  EXPECT_EQ(frame.codes, std::vector<std::uint8_t>(std::begin(codes), std::end(codes)));
}

TEST(FrameFromImage, LargePictureFillsTheScreenWithOneCodePerPixel) {
  // Four times the screen in both directions, so each of the 320 x 240 = 76800 pixels averages a 4
  // x 4 block of white.
  const WireFrame frame = frameFromImage(solid(1280, 960, 0xFFFFFF));
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 240);
  ASSERT_EQ(frame.codes.size(), 76800u);
  EXPECT_TRUE(std::all_of(frame.codes.begin(), frame.codes.end(), [](std::uint8_t c) { return c == 0x07; }));
}

}  // namespace
