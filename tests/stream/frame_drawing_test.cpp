// A finished frame drawn into the picture's codes, as the fan-out draws it: only its own top-left
// rectangle is written, rows follow the frame's width, and the rectangle said to have changed
// holds every code that differs and nothing beyond the smallest such rectangle.
#include <algorithm>

#include "stream_fixture.h"

namespace {

constexpr std::uint8_t white = 0x07;

class FrameDrawingTest : public StreamTest {
 protected:
  // Every test starts from a picture the previous frames turned all white.
  void SetUp() override {
    StreamTest::SetUp();
    feed(wireFrame(320, 240, std::vector<std::uint8_t>(frameStoreCells, white)));
    handed.clear();
  }

  static std::uint8_t code(int x, int y) { return picture.codes[y * canvasWidth + x]; }

  // Every code outside the given top-left rectangle is still white.
  static void expectWhiteOutside(int width, int height) {
    for (int y = 0; y < canvasHeight; ++y)
      for (int x = 0; x < canvasWidth; ++x)
        if (x >= width || y >= height) {
          ASSERT_EQ(code(x, y), white) << "code " << x << "," << y << " was touched";
        }
  }
};

TEST_F(FrameDrawingTest, SmallFrameSetsOnlyItsTopLeftCodes) {
  feed({0x00, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0xFF});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(code(0, 0), 0x0A);
  EXPECT_EQ(code(1, 0), 0x0B);
  expectWhiteOutside(2, 1);
}

TEST_F(FrameDrawingTest, RowsFollowTheFrameWidth) {
  // Row 1 starts at cell `width`, not at cell 320.
  feed(wireFrame(3, 2, {0x08, 0x0F, 0xFE, 0x03, 0x00, 0xC5}));
  EXPECT_EQ(code(0, 0), 0x08);
  EXPECT_EQ(code(2, 0), 0xFE);
  EXPECT_EQ(code(0, 1), 0x03);
  EXPECT_EQ(code(2, 1), 0xC5);
  expectWhiteOutside(3, 2);
}

TEST_F(FrameDrawingTest, SmallerFrameAfterAFullOneChangesOnlyItsRectangle) {
  const std::vector<std::uint8_t> codes = codeRamp(100 * 50, 3);
  feed(wireFrame(100, 50, codes));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(code(x, y), codes[y * 100 + x]) << x << "," << y;
  expectWhiteOutside(100, 50);
}

TEST_F(FrameDrawingTest, EmptyFrameIsHandedOnAndChangesNothing) {
  feed({0x00, 0x00, 0x00, 0x00, 0xFF});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_TRUE(lastChanged.empty());
  expectWhiteOutside(0, 0);
}

struct ChangeCase {
  const char* name;
  std::vector<std::uint8_t> stream;  // one frame, after the all-white one
  PictureRect changed;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> whiteWithOneCode(int x, int y, std::uint8_t value) {
  std::vector<std::uint8_t> codes(frameStoreCells, white);
  codes[static_cast<std::size_t>(y) * canvasWidth + x] = value;
  return codes;
}

std::vector<std::uint8_t> shortFrame() {
  // 100 x 50 announced, 30 codes sent: the cells it did not reach still hold the white frame's
  // codes, so only the first 30 of row 0 change.
  std::vector<std::uint8_t> bytes{0x00, 100, 0x00, 50};
  const std::vector<std::uint8_t> codes = codeRamp(30, 20);
  bytes.insert(bytes.end(), codes.begin(), codes.end());
  bytes.push_back(0xFF);
  return bytes;
}

class ChangedRectangleTest : public FrameDrawingTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedRectangleTest, IsTheSmallestRectangleHoldingEveryChangedCode) {
  const CodePicture before = picture;
  feed(GetParam().stream);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(lastChanged, GetParam().changed)
      << "got " << lastChanged.x << "," << lastChanged.y << " " << lastChanged.width << "x" << lastChanged.height;
  const PictureRect& area = GetParam().changed;
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) {
      const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (!inside) {
        ASSERT_EQ(code(x, y), before.codes[y * canvasWidth + x]) << x << "," << y << " changed outside";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ChangedRectangleTest,
    ::testing::Values(
        ChangeCase{"Full", wireFrame(320, 240, codeRamp(frameStoreCells, 1)), {0, 0, 320, 240}},
        ChangeCase{"Smaller", wireFrame(100, 50, codeRamp(100 * 50, 3)), {0, 0, 100, 50}},
        ChangeCase{"Clamped", wireFrame(400, 300, codeRamp(400 * 300, 1)), {0, 0, 320, 240}},
        ChangeCase{"Short", shortFrame(), {0, 0, 30, 1}}, ChangeCase{"Empty", wireFrame(0, 0, {}), {}},
        ChangeCase{"EqualToTheLast", wireFrame(320, 240, std::vector<std::uint8_t>(frameStoreCells, white)), {}},
        ChangeCase{"OneCodeInside", wireFrame(320, 240, whiteWithOneCode(200, 100, 0x0A)), {200, 100, 1, 1}},
        ChangeCase{"CornersOfASmallerFrame",
                   wireFrame(3, 3, {0x0A, white, white, white, white, white, white, white, 0x0B}),
                   {0, 0, 3, 3}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
