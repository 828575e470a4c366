/*
 * Drives the screen decoder byte by byte and checks how it moves between its header and pixel
 * phases, what the frame store then holds and what the drawing is handed at an end byte. The
 * fixture resets the shared decoder, store and sink before a test, so the tests read those globals
 * directly. A finished frame adds one record to `handed`, taken while the decoder still holds that
 * frame's count, which the decoder clears afterwards.
 */
#include <algorithm>

#include "stream_fixture.h"

namespace {

using DecoderTest = StreamTest;

TEST_F(DecoderTest, SmallFrameIsStoredAndDrawnAtItsEndByte) {
  feed({0x00, 0x02, 0x00, 0x01, 0x0A, 0x0B});
  EXPECT_TRUE(handed.empty()) << "nothing may be drawn before the end byte";
  // The 2 x 1 frame already has both its codes, yet the phase stays Pixels: only the end byte
  // closes a frame, not a full count.
  EXPECT_EQ(screenDecoder.decoderPhase, DecoderPhase::Pixels);

  decodeByte(0xFF);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].width, 2);
  EXPECT_EQ(handed[0].height, 1);
  EXPECT_EQ(handed[0].pixelCount, 2u);
  EXPECT_EQ(frameStore.cells[0], 0x0A);
  EXPECT_EQ(frameStore.cells[1], 0x0B);
  EXPECT_EQ(screenDecoder.decoderPhase, DecoderPhase::Header);
  // The counters must be back at zero here, since the very next byte is the first header byte of
  // the following frame.
  EXPECT_EQ(screenDecoder.headerCount, 0);
  EXPECT_EQ(screenDecoder.pixelCount, 0u);
}

struct SizeCase {
  const char* name;
  std::uint8_t header[4];
  std::uint16_t width;
  std::uint16_t height;
};

// Uses WithParamInterface because StreamTest already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class HeaderSizeTest : public StreamTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HeaderSizeTest, SizeIsBigEndianAndClampedToTheWindow) {
  const SizeCase& size = GetParam();
  feed({size.header[0], size.header[1], size.header[2], size.header[3]});
  EXPECT_EQ(screenDecoder.decoderPhase, DecoderPhase::Pixels) << "the fourth byte ends the header, 0xFF or not";
  EXPECT_EQ(frameStore.width, size.width);
  EXPECT_EQ(frameStore.height, size.height);
  // The product uses the clamped sizes and needs 32 bits: 320 x 240 is 76800, more than a 16-bit
  // value can hold.
  EXPECT_EQ(screenDecoder.frameCells, std::uint32_t{size.width} * size.height);
}

// High byte first: 0x01 0x90 is 256 + 144 = 400, cut to 320, and 0x01 0x00 is 256, cut to 240.
// 0xFF 0x00 is 65280, also cut to 320, so an end byte within the header is just part of a size.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderSizeTest,
                         ::testing::Values(SizeCase{"Exact", {0x01, 0x40, 0x00, 0xF0}, 320, 240},
                                           SizeCase{"WideClamped", {0x01, 0x90, 0x00, 0x64}, 320, 100},
                                           SizeCase{"TallClamped", {0x00, 0x10, 0x01, 0x00}, 16, 240},
                                           SizeCase{"HighBytesCount", {0x00, 0x07, 0x00, 0x03}, 7, 3},
                                           SizeCase{"EndByteInHeader", {0xFF, 0x00, 0x00, 0x05}, 320, 5},
                                           SizeCase{"AllEndBytes", {0xFF, 0xFF, 0xFF, 0xFF}, 320, 240},
                                           SizeCase{"Empty", {0x00, 0x00, 0x00, 0x00}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, ClampedWidthIsTheRowLengthAndExtraCodesAreDropped) {
  // 400 x 100 is taken as 320 x 100; the remaining 80 x 100 codes never reach the store.
  const std::vector<std::uint8_t> codes = codeRamp(400 * 100);
  feed(wireFrame(400, 100, codes));

  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].width, 320);
  EXPECT_EQ(handed[0].height, 100);
  EXPECT_EQ(handed[0].pixelCount, 400u * 100u) << "dropped codes are still counted";
  // Codes are stored in order of arrival without skipping: code 320 lands in cell 320, the start
  // of row 1, although the sender meant it for column 320 of row 0.
  EXPECT_TRUE(std::equal(codes.begin(), codes.begin() + 320 * 100, frameStore.cells));
  // Cells from 32000 on keep the zeros from SetUp, so the limit is the clamped frame's cell count,
  // not the size of the store.
  EXPECT_TRUE(
      std::all_of(frameStore.cells + 320 * 100, frameStore.cells + frameStoreCells, [](auto c) { return c == 0; }));
}

TEST_F(DecoderTest, EmptyFrameStoresNothingButIsStillDrawn) {
  // With zero cells in the frame, 0x0A and 0x0B are both dropped. The header bytes pass through
  // cells 0 to 3 as well, but being zeros they leave the all-zero check valid.
  feed({0x00, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0xFF});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].width, 0);
  EXPECT_EQ(handed[0].height, 0);
  EXPECT_TRUE(std::all_of(frameStore.cells, frameStore.cells + frameStoreCells, [](auto c) { return c == 0; }));
}

TEST_F(DecoderTest, ShortFrameKeepsEarlierCodesAndHeaderBytesInCellsItDidNotReach) {
  feed(wireFrame(4, 2, {0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B, 0x1C, 0x1D}));
  // The next header lands in cells 0 to 3, and only three codes overwrite them.
  feed(wireFrame(4, 2, {0x2A, 0x2B, 0x2C}));

  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[1].pixelCount, 3u);
  // The second header is 00 04 00 02. Its first three bytes are overwritten by codes, its last
  // stays in cell 3, and cells 4 to 7 still hold the first frame.
  const std::vector<std::uint8_t> expected = {0x2A, 0x2B, 0x2C, 0x02 /* height's low byte */, 0x1A, 0x1B, 0x1C, 0x1D};
  EXPECT_EQ(std::vector<std::uint8_t>(frameStore.cells, frameStore.cells + 8), expected);
}

TEST_F(DecoderTest, FullFrameFillsTheStoreExactlyAndDropsEverythingPastIt) {
  // Offset 7 puts a nonzero code in cell 0, so a store that was merely left cleared fails at the
  // first cell.
  std::vector<std::uint8_t> codes = codeRamp(frameStoreCells + 100, 7);
  feed(wireFrame(320, 240, codes));

  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].pixelCount, frameStoreCells + 100);
  EXPECT_TRUE(std::equal(codes.begin(), codes.begin() + frameStoreCells, frameStore.cells));
}

TEST_F(DecoderTest, FallsBackIntoStepAtTheFirstEndByteOfThePixelPhase) {
  // Joining mid-frame: the codes 05 06 07 08 are taken as a header (clamped to 320 x 240), the
  // rest of that frame as its codes; its end byte puts the decoder back in step.
  feed({0x05, 0x06, 0x07, 0x08, 0x30, 0x31, 0xFF});
  feed(wireFrame(3, 1, {0x0C, 0x0D, 0x0E}));

  // The wrongly framed rest is handed on as a frame too, so the proper one is the second record.
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].width, 320);
  EXPECT_EQ(handed[0].height, 240);
  EXPECT_EQ(handed[1].width, 3);
  EXPECT_EQ(handed[1].height, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(frameStore.cells, frameStore.cells + 3),
            (std::vector<std::uint8_t>{0x0C, 0x0D, 0x0E}));
  EXPECT_EQ(screenDecoder.decoderPhase, DecoderPhase::Header);
}

}  // namespace
