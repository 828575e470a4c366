#include "viewer/line_statistics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

struct LineCase {
  const char* name;
  LineTotals totals;
  double seconds;
  std::string line;
};

class LineStatisticsText : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineStatisticsText, SaysTheCountsExactlyAndTheRatesRounded) {
  const LineCase& c = GetParam();
  EXPECT_EQ(lineStatisticsText("COM1", c.totals, c.seconds), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineStatisticsText,
    ::testing::Values(
        LineCase{"Megabytes",
                 {3204567, 42, 0},
                 12.0,
                 "COM1: 42 frames, 0 not whole, 3204567 bytes (3.2 MB) in 12.0 s (3.5 frames/s, 267 kB/s)"},
        LineCase{"Kilobytes",
                 {76805, 1, 1},
                 6.67,
                 "COM1: 1 frame, 1 not whole, 76805 bytes (76.8 kB) in 6.7 s (0.1 frames/s, 11.5 kB/s)"},
        LineCase{
            "FewBytes", {999, 3, 2}, 2.0, "COM1: 3 frames, 2 not whole, 999 bytes in 2.0 s (1.5 frames/s, 0.5 kB/s)"},
        // Asked for at the moment of connecting: no time has passed, and nothing is divided by it.
        LineCase{
            "NoTimeYet", {0, 0, 0}, 0.0, "COM1: 0 frames, 0 not whole, 0 bytes in 0.0 s (0.0 frames/s, 0.0 kB/s)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The man page's example is read as the program would have written it for its own counts: a
// change to the line's format that the page does not follow fails here.
TEST(LineStatisticsText, IsWhatTheManPageShows) {
  std::ifstream page(MORQA_MAN_PAGE_PATH);
  ASSERT_TRUE(page) << MORQA_MAN_PAGE_PATH;
  const std::regex example(R"(^(COM1: (\d+) frames?, (\d+) not whole, (\d+) bytes.* in ([0-9.]+) s .*)$)");
  std::string line;
  std::smatch found;
  while (std::getline(page, line) && !std::regex_match(line, found, example)) {
  }
  ASSERT_FALSE(found.empty()) << "no statistics example in the man page";
  const LineTotals totals{std::stoull(found[4]), std::stoull(found[2]), std::stoull(found[3])};
  EXPECT_EQ(lineStatisticsText("COM1", totals, std::stod(found[5])), found[1].str());
}
