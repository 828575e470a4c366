#include "tools/wire_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct EncodeCase {
  const char* name;
  WireFrame frame;
  Bytes wire;
};

class EncodeFrame : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeFrame, HeaderCodesAndEndByte) { EXPECT_EQ(encodeFrame(GetParam().frame), GetParam().wire); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeFrame,
    testing::Values(
        EncodeCase{"TwoByOne", {2, 1, {0x0A, 0x0B}}, {0x00, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0xFF}},
        EncodeCase{"Empty", {0, 0, {}}, {0x00, 0x00, 0x00, 0x00, 0xFF}},
        // Both bytes of each size count, high byte first.
        EncodeCase{"BigEndianSizes", {400, 300, {0x07}}, {0x01, 0x90, 0x01, 0x2C, 0x07, 0xFF}},
        EncodeCase{"LargestSizes", {0xFFFF, 0xFEFD, {}}, {0xFF, 0xFF, 0xFE, 0xFD, 0xFF}},
        // A short frame keeps its header: the device states a size and sends fewer codes.
        EncodeCase{"ShortFrameKeepsHeader", {3, 3, {0x05}}, {0x00, 0x03, 0x00, 0x03, 0x05, 0xFF}},
        // Only the last byte may be 0xFF, or the viewer would end the frame early.
        EncodeCase{"CodeFFSentAsBlack", {3, 1, {0xFF, 0xFE, 0xFF}}, {0x00, 0x03, 0x00, 0x01, 0x00, 0xFE, 0x00, 0xFF}}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

}  // namespace
