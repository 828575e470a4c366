/*
 * Pins down which palette code nearestCode picks for a 0x00RRGGBB colour. Two tests walk the
 * palette itself, with exact and slightly changed colours, a table adds single colours with known
 * answers, and the last test samples the whole colour cube. Together they hold it to one rule:
 * black comes out as 0x00 only, and the end byte 0xFF is not given for a colour tried here.
 */
#include "tools/nearest_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "stream/palette.h"

namespace {

// Expects channels from 0 to 255; a larger or negative value would spill into the neighbouring
// channels.
std::uint32_t rgb(int r, int g, int b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); }

TEST(NearestCode, EveryPaletteColourMapsToItsOwnCode) {
  for (int code = 0; code < 0xFF; ++code) {
    const std::uint32_t word = FramePalette[code];
    // Black codes all come back as 0x00. For the others this also demands that no two codes share
    // a colour, since only one of them could be returned.
    EXPECT_EQ(nearestCode(word), word == 0 ? 0x00 : code) << "code " << code;
  }
}

// The closest two palette colours are about 6.5 apart, so a nudge of 2 must not move a colour
// to a neighbour.
TEST(NearestCode, SlightlyOffPaletteColoursStayWithTheirCode) {
  for (int code = 0; code < 0xFF; ++code) {
    const std::uint32_t word = FramePalette[code];
    // Several codes are black, so a nudged black cannot lead back to the code it came from.
    if (word == 0) continue;
    const int r = static_cast<int>((word >> 16) & 0xFF);
    const int g = static_cast<int>((word >> 8) & 0xFF);
    const int b = static_cast<int>(word & 0xFF);
    // Moves down by 2, but up for 0 and 1, so the channel stays within 0 to 255: 255 becomes 253
    // and 1 becomes 3.
    const auto nudge = [](int v) { return v >= 2 ? v - 2 : v + 2; };
    EXPECT_EQ(nearestCode(rgb(nudge(r), g, b)), code) << "red nudged, code " << code;
    EXPECT_EQ(nearestCode(rgb(r, nudge(g), b)), code) << "green nudged, code " << code;
    EXPECT_EQ(nearestCode(rgb(r, g, nudge(b))), code) << "blue nudged, code " << code;
  }
}

struct ColourCase {
  std::uint32_t colour;
  std::uint8_t code;
};

class NearestCodeOf : public testing::TestWithParam<ColourCase> {};

TEST_P(NearestCodeOf, PicksTheClosestColour) {
  EXPECT_EQ(nearestCode(GetParam().colour), GetParam().code) << std::hex << GetParam().colour;
}

// 0x3A3A3A is 2 per channel away from 0x383838, the colour of code 0x03, and 0xFEFEFE is 1 away
// from white.
INSTANTIATE_TEST_SUITE_P(Cases, NearestCodeOf,
                         testing::Values(ColourCase{0x000000, 0x00}, ColourCase{0x0A0A0A, 0x00},
                                         ColourCase{0x3A3A3A, 0x03}, ColourCase{0xFEFEFE, 0x07},
                                         ColourCase{0xF0F0F0, 0x06},
                                         // pure red: 0xA1330E is the closest red
                                         ColourCase{0xFF0000, 0xBB},
                                         // the last code that has a colour
                                         ColourCase{0xCBB7D6, 0xFE}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                           // "Colour", six hex digits and the closing zero take 13 of the 16
                           // bytes.
                           char name[16];
                           std::snprintf(name, sizeof name, "Colour%06X", static_cast<unsigned>(info.param.colour));
                           return std::string(name);
                         });

// 0xFF would end a frame; the other black codes would be ambiguous twins of 0x00.
TEST(NearestCode, AcrossTheColourCubeGivesOnlyBlackAsZeroOrAColouredCode) {
  // Steps of 15 hit both 0 and 255, giving 18 values per channel and 18 * 18 * 18 = 5832 colours.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const std::uint8_t code = nearestCode(rgb(r, g, b));
        ASSERT_NE(code, 0xFF);
        ASSERT_TRUE(code == 0x00 || FramePalette[code] != 0)
            << "code " << int(code) << " for " << r << "," << g << "," << b;
      }
}

}  // namespace
