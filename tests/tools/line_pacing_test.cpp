#include "tools/line_pacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

struct LineTimeCase {
  std::uint64_t bytes;
  nanoseconds expected;
};

class LineTime : public testing::TestWithParam<LineTimeCase> {};

TEST_P(LineTime, AtElevenThousandFiveHundredTwentyBytesASecond) {
  EXPECT_EQ(lineTime(GetParam().bytes), GetParam().expected) << GetParam().bytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, LineTime,
                         testing::Values(LineTimeCase{0, 0ns},
                                         // 1e9 / 11520 = 86805.55..., rounded up
                                         LineTimeCase{1, 86806ns}, LineTimeCase{11520, 1s},
                                         // a full 320x240 frame with header and end byte
                                         LineTimeCase{76805, 6s + 667100695ns},
                                         // about 11 days of streaming: no overflow
                                         LineTimeCase{11520ULL * 1'000'000, nanoseconds(1'000'000s)}),
                         [](const testing::TestParamInfo<LineTimeCase>& info) {
                           return "Bytes" + std::to_string(info.param.bytes);
                         });

TEST(LineTime, FollowsTheBaudRate) {
  EXPECT_EQ(lineTime(100, 100), 1s);
  EXPECT_EQ(lineTime(3, 2), 1500ms);
}

class Pacer : public testing::Test {
 protected:
  const LinePacer::Clock::time_point start{1000s};
  LinePacer pacer;
  void SetUp() override { pacer.restart(start); }
};

TEST_F(Pacer, LetsTheFirstBytesGoAtOnce) { EXPECT_EQ(pacer.nextSendTime(start), start); }

TEST_F(Pacer, HoldsEachByteUntilTheOnesBeforeHaveHadTheirLineTime) {
  pacer.sent(11520);
  EXPECT_EQ(pacer.nextSendTime(start + 10ms), start + 1s);
  pacer.sent(5760);
  EXPECT_EQ(pacer.nextSendTime(start + 1s), start + 1500ms);
}

// Sending in many small pieces must add up to the same time as one big one: no rounding
// drift per piece.
TEST_F(Pacer, ManySmallPiecesAddUpWithoutDrift) {
  for (int i = 0; i < 180; ++i) pacer.sent(LinePacer::chunkBytes);  // 11520 bytes
  EXPECT_EQ(pacer.nextSendTime(start), start + 1s);
}

TEST_F(Pacer, KeepsItsScheduleWhenALittleLate) {
  pacer.sent(11520);
  const auto slightlyLate = start + 1s + LinePacer::maxLag / 2;
  EXPECT_EQ(pacer.nextSendTime(slightlyLate), start + 1s);
}

// After the reader held the writes up, catching up in a burst would run past the line's rate.
TEST_F(Pacer, StartsAfreshInsteadOfBurstingAfterAStall) {
  pacer.sent(11520);
  const auto afterStall = start + 5s;
  EXPECT_EQ(pacer.nextSendTime(afterStall), afterStall);
  pacer.sent(11520);
  EXPECT_EQ(pacer.nextSendTime(afterStall), afterStall + 1s);
}

}  // namespace
