#include "viewer/connection/line_statistics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

struct LineCase {
  const char* name;
  LineTotals totals;
  double seconds;
  std::uint32_t baudRate;
  std::string line;
};

class LineStatisticsText : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineStatisticsText, SaysTheCountsExactlyAndTheRatesRounded) {
  const LineCase& c = GetParam();
  EXPECT_EQ(lineStatisticsText("COM1", c.totals, c.seconds, c.baudRate), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineStatisticsText,
    ::testing::Values(
        LineCase{"Megabytes",
                 {3204567, 42, 0},
                 12.0,
                 3000000,
                 "COM1: 42 frames, 0 not whole, 3204567 bytes (3.2 MB) in 12.0 s (3.5 frames/s, 267 kB/s at 3000000 "
                 "baud)"},
        LineCase{
            "Kilobytes",
            {76805, 1, 1},
            6.67,
            115200,
            "COM1: 1 frame, 1 not whole, 76805 bytes (76.8 kB) in 6.7 s (0.15 frames/s, 11.5 kB/s at 115200 baud)"},
        LineCase{"FewBytes",
                 {999, 3, 2},
                 2.0,
                 250000,
                 "COM1: 3 frames, 2 not whole, 999 bytes in 2.0 s (1.5 frames/s, 0.50 kB/s at 250000 baud)"},
        // Asked for at the moment of connecting: no time has passed, and nothing is divided by it.
        LineCase{"NoTimeYet",
                 {0, 0, 0},
                 0.0,
                 115200,
                 "COM1: 0 frames, 0 not whole, 0 bytes in 0.0 s (0.0 frames/s, 0.0 kB/s at 115200 baud)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The man page's example is read as the program would have written it for its own counts: a
// change to the line's format that the page does not follow fails here.
TEST(LineStatisticsText, IsWhatTheManPageShows) {
  std::ifstream page(MORQA_MAN_PAGE_PATH);
  ASSERT_TRUE(page) << MORQA_MAN_PAGE_PATH;
  const std::regex example(
      R"(^(COM1: (\d+) frames?, (\d+) not whole, (\d+) bytes.* in ([0-9.]+) s .* at (\d+) baud\))$)");
  std::string line;
  std::smatch found;
  while (std::getline(page, line) && !std::regex_match(line, found, example)) {
  }
  ASSERT_FALSE(found.empty()) << "no statistics example in the man page";
  const LineTotals totals{std::stoull(found[4]), std::stoull(found[2]), std::stoull(found[3])};
  const auto baudRate = static_cast<std::uint32_t>(std::stoul(found[6]));
  EXPECT_EQ(lineStatisticsText("COM1", totals, std::stod(found[5]), baudRate), found[1].str());
}
