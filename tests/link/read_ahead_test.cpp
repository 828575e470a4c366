// The read-ahead block hands its bytes out in order, never more than each read asks for, and
// loses nothing between one system read and the next.
#include "link/win32/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using linkos::ReadAhead;

std::vector<std::uint8_t> counting(std::uint32_t size, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// Fills the block as the system read would, then ends that read.
std::uint32_t fetch(ReadAhead& ahead, std::uint8_t* buffer, std::uint32_t capacity,
                    const std::vector<std::uint8_t>& arrived) {
  ahead.startInto(buffer, capacity);
  std::memcpy(ahead.block(), arrived.data(), arrived.size());
  return ahead.finish(static_cast<std::uint32_t>(arrived.size()));
}

struct Case {
  const char* name;
  std::uint32_t arrived;   // bytes the system read brought
  std::uint32_t capacity;  // bytes each of the worker's reads asks for
};

class ReadAheadTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadAheadTest, HandsOutEveryByteInOrderInReadsNoLargerThanAsked) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> arrived = counting(c.arrived, 7);
  ReadAhead ahead;
  std::vector<std::uint8_t> buffer(c.capacity, 0xEE);
  std::vector<std::uint8_t> got;

  std::uint32_t count = fetch(ahead, buffer.data(), c.capacity, arrived);
  EXPECT_FALSE(ahead.filling());
  // Every read but the last gives at least one byte, so more reads than bytes means a stuck block.
  for (std::uint32_t reads = 0;; ++reads) {
    ASSERT_LE(count, c.capacity);
    ASSERT_LE(reads, c.arrived) << "the block never ran empty";
    got.insert(got.end(), buffer.begin(), buffer.begin() + count);
    if (ahead.waiting() == 0) break;
    count = ahead.take(buffer.data(), c.capacity);
  }
  EXPECT_EQ(got, arrived);
  EXPECT_EQ(ahead.take(buffer.data(), c.capacity), 0u);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadAheadTest,
                         ::testing::Values(Case{"FewerThanAsked", 100, 4096}, Case{"ExactlyOneRead", 4096, 4096},
                                           Case{"SeveralReadsWithARemainder", 10000, 4096},
                                           Case{"AWholeBlock", ReadAhead::readAheadCapacity, 4095},
                                           Case{"NothingArrived", 0, 4096}),
                         [](const auto& info) { return info.param.name; });

TEST(ReadAheadTest, ANewSystemReadStartsAfterTheLastBlockIsEmptyWithItsOwnBytes) {
  ReadAhead ahead;
  std::vector<std::uint8_t> buffer(16);
  fetch(ahead, buffer.data(), 16, counting(20, 0));
  ASSERT_EQ(ahead.take(buffer.data(), 16), 4u);
  const std::vector<std::uint8_t> second = counting(8, 100);
  ASSERT_EQ(fetch(ahead, buffer.data(), 16, second), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 8), second);
  EXPECT_EQ(ahead.waiting(), 0u);
}

TEST(ReadAheadTest, AnAbandonedReadLeavesNothingWaiting) {
  ReadAhead ahead;
  std::vector<std::uint8_t> buffer(16);
  fetch(ahead, buffer.data(), 16, counting(40));
  ASSERT_GT(ahead.waiting(), 0u);
  ahead.startInto(buffer.data(), 16);
  EXPECT_TRUE(ahead.filling());
  ahead.abandon();
  EXPECT_FALSE(ahead.filling());
  EXPECT_EQ(ahead.waiting(), 0u);
  EXPECT_EQ(ahead.take(buffer.data(), 16), 0u);
}

}  // namespace
