/*
 * Checks a chart frame's length, header and end byte, then compares its pixels with the code their
 * cell should hold.
 */
#include "chart_check.h"

#include <gtest/gtest.h>

void expectChartOnWire(std::span<const std::uint8_t> wire) {
  // A wrong length ends the check before anything is indexed.
  ASSERT_EQ(wire.size(), 4u + 320 * 240 + 1);
  EXPECT_EQ(wire[0], 0x01);  // 320
  EXPECT_EQ(wire[1], 0x40);
  EXPECT_EQ(wire[2], 0x00);  // 240
  EXPECT_EQ(wire[3], 0xF0);
  EXPECT_EQ(wire.back(), 0xFF);
  int wrong = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // Pixel (45, 20) lies in row 1, column 2: cell 1 * 16 + 2 = 18.
      const int cell = (y / 15) * 16 + x / 20;
      const int expected = cell == 0xFF ? 0x00 : cell;
      const int got = wire[4 + y * 320 + x];
      if (got != expected && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << got << ", not " << expected;
    }
  EXPECT_EQ(wrong, 0) << "pixels differing from the chart";
}
