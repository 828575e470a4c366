// Each connection starts the decoder at a header and draws its first frame only when it came
// whole; the line counts start again with it.
#include <algorithm>

#include "stream_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The decoder's two ways in: a byte at a time, and runs as the link hands them over (7 bytes, so
// that runs end inside headers, codes and at end bytes alike).
enum class Feeding { ByteByByte, InRuns };

void feedAs(Feeding feeding, const Bytes& bytes) {
  if (feeding == Feeding::ByteByByte) {
    for (const std::uint8_t b : bytes) decodeByte(b);
    return;
  }
  for (std::size_t at = 0; at < bytes.size(); at += 7)
    decodeBytes(bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at));
}

// The last `count` bytes of a frame, as a port that opens while the device is sending sees it.
Bytes tailOf(const Bytes& frame, std::size_t count) {
  return Bytes(frame.end() - static_cast<long>(count), frame.end());
}

using ConnectionStartTest = StreamTest;

TEST_F(ConnectionStartTest, FrameCutByTheLastConnectionLeavesNoTraceInTheFirstFrameOfTheNext) {
  // The window shows a full white frame; the device goes after the header and 600 of 1,200 codes.
  feed(wireFrame(320, 240, Bytes(frameStoreCells, 0x07)));
  const Bytes cut = wireFrame(40, 30, codeRamp(40 * 30));
  feed(Bytes(cut.begin(), cut.begin() + 4 + 600));
  handed.clear();

  startConnection();
  const Bytes codes = codeRamp(40 * 30, 77);
  feed(wireFrame(40, 30, codes));

  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].width, 40);
  EXPECT_EQ(handed[0].height, 30);
  int wrong = 0;
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) {
      const std::uint8_t expected = x < 40 && y < 30 ? codes[y * 40 + x] : 0x07;
      wrong += picture.codes[y * canvasWidth + x] != expected;
    }
  EXPECT_EQ(wrong, 0) << "pixels that show neither the new frame nor the white one around it";
}

struct FirstFrameCase {
  const char* name;
  Bytes stream;                            // everything the new connection delivers
  std::vector<std::pair<int, int>> drawn;  // width and height of each frame drawn, in order
};

void PrintTo(const FirstFrameCase& c, std::ostream* out) { *out << c.name; }

class FirstFrameTest : public StreamTest, public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(FirstFrameTest, OnlyAWholeFirstFrameIsDrawnAndEveryLaterOneAsBefore) {
  const FirstFrameCase& c = GetParam();
  for (const Feeding feeding : {Feeding::ByteByByte, Feeding::InRuns}) {
    SCOPED_TRACE(feeding == Feeding::ByteByByte ? "byte by byte" : "in runs");
    handed.clear();
    startConnection();
    feedAs(feeding, c.stream);
    std::vector<std::pair<int, int>> drawn;
    drawn.reserve(handed.size());
    for (const HandedFrame& frame : handed) drawn.emplace_back(frame.width, frame.height);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(screenDecoder.decoderPhase, DecoderPhase::Header);
  }
}

const Bytes frameA = wireFrame(40, 30, codeRamp(40 * 30, 3));
const Bytes frameB = wireFrame(20, 10, codeRamp(20 * 10, 9));

INSTANTIATE_TEST_SUITE_P(
    Connections, FirstFrameTest,
    ::testing::Values(
        // Four codes of the tail are taken as a header that says far more codes than came.
        FirstFrameCase{"JoinedPartWay",
                       joined({tailOf(wireFrame(320, 240, codeRamp(frameStoreCells, 0x0A)), 500), frameA, frameB}),
                       {{40, 30}, {20, 10}}},
        FirstFrameCase{"ShortFirstFrameIsNotDrawnButALaterShortOneIs",
                       joined({wireFrame(4, 2, {0x0A, 0x0B, 0x0C}), wireFrame(4, 2, {0x1A, 0x1B, 0x1C}), frameA}),
                       {{4, 2}, {40, 30}}},
        FirstFrameCase{
            "FirstFrameWithExtraCodesIsNotDrawn", joined({wireFrame(2, 1, {0x0A, 0x0B, 0x0C}), frameB}), {{20, 10}}},
        // Whole is counted before clamping: 400 x 100 codes for a 400 x 100 header.
        FirstFrameCase{"ClampedFirstFrameWithAllItsCodes",
                       joined({wireFrame(400, 100, codeRamp(400 * 100)), frameB}),
                       {{320, 100}, {20, 10}}},
        FirstFrameCase{"EmptyFirstFrame", joined({{0x00, 0x00, 0x00, 0x00, 0xFF}, frameB}), {{0, 0}, {20, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionStartTest, LineCountsAreTheConnectionsOwn) {
  feed(frameA);  // an earlier connection's
  startConnection();
  EXPECT_EQ(lineTotals().bytes, 0u);
  EXPECT_EQ(lineTotals().frames, 0u);

  const Bytes stream = joined({tailOf(frameA, 100),                           // joined part-way: not whole
                               frameB,                                        // whole
                               wireFrame(4, 2, {0x0A, 0x0B, 0x0C}),           // short: not whole
                               wireFrame(400, 100, codeRamp(400 * 100)),      // clamped, whole
                               wireFrame(2, 1, {0x0A, 0x0B, 0x0C}),           // one code too many: whole
                               Bytes(frameB.begin(), frameB.begin() + 50)});  // no end yet: no frame
  for (const Feeding feeding : {Feeding::ByteByByte, Feeding::InRuns}) {
    SCOPED_TRACE(feeding == Feeding::ByteByByte ? "byte by byte" : "in runs");
    startConnection();
    feedAs(feeding, stream);
    const LineTotals totals = lineTotals();
    EXPECT_EQ(totals.bytes, stream.size());
    EXPECT_EQ(totals.frames, 5u);
    EXPECT_EQ(totals.framesNotWhole, 2u);
  }
}

}  // namespace
