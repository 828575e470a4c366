// The lines a headless run prints, and every other line that counts frames, for counts 0, 1 and 2.
#include "viewer/headless/headless_progress.h"

#include <gtest/gtest.h>

#include "text/counted_words.h"
#include "viewer/connection/line_statistics.h"

namespace {

// The expected texts for one frame count. `statistics` and `status` hold only the beginning of
// their lines, since the test cuts the real line to their length; `frames` and `end` are compared
// whole.
struct CountCase {
  const char* name;
  std::uint64_t count;
  std::string frames;      // counted(count, "frame")
  std::string statistics;  // the start of the connection's statistics line
  std::string status;      // the start of the status line without a frame limit
  std::string end;         // the end line of a --png-dir run that took 2.0 s
};

class CountedWords : public ::testing::TestWithParam<CountCase> {};

// The one count goes through each function that puts it into words, so a plural that goes wrong in
// one of them fails beside the others that are right.
TEST_P(CountedWords, AgreeWithTheCount) {
  const CountCase& c = GetParam();
  EXPECT_EQ(counted(c.count, "frame"), c.frames);
  // The totals are bytes, frames and frames not whole, in that order. The cut leaves out the
  // seconds and rates that follow the byte count.
  EXPECT_EQ(lineStatisticsText("COM1", {0, c.count, 0}, 1, 115200).substr(0, c.statistics.size()), c.statistics);
  // A limit of 0 means no limit, so the status line starts with the count itself and not with a
  // bar.
  const HeadlessRun run{"COM1", 0, "shots", ""};
  EXPECT_EQ(statusLine(run, {c.count, 0, 1, 0}).substr(0, c.status.size()), c.status);
  // The count is passed twice, as frames captured and as PNGs written, and the 2 is the seconds: 1
  // frame in 2 s is 0.50 frames/s. The function adds NNNNNN.png to the stem.
  EXPECT_EQ(endLine(run, c.count, 2, c.count, "shots/morqa-20261224-100000-"), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountedWords,
    ::testing::Values(CountCase{"None", 0, "0 frames", "COM1: 0 frames, 0 not whole, 0 bytes", "0 frames written, ",
                                "Captured 0 frames in 2.0 s (0.0 frames/s); 0 frame PNGs written as "
                                "shots/morqa-20261224-100000-NNNNNN.png"},
                      CountCase{"One", 1, "1 frame", "COM1: 1 frame, 0 not whole, 0 bytes", "1 frame written, ",
                                "Captured 1 frame in 2.0 s (0.50 frames/s); 1 frame PNG written as "
                                "shots/morqa-20261224-100000-NNNNNN.png"},
                      CountCase{"Two", 2, "2 frames", "COM1: 2 frames, 0 not whole, 0 bytes", "2 frames written, ",
                                "Captured 2 frames in 2.0 s (1.0 frames/s); 2 frame PNGs written as "
                                "shots/morqa-20261224-100000-NNNNNN.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// `run` holds the port, the frame limit, the PNG folder and the recording's file; 0 or an empty
// string means that part is not asked for.
struct StartCase {
  const char* name;
  HeadlessRun run;
  std::string line;
};

class StartLine : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartLine, SaysWhatTheRunWrites) { EXPECT_EQ(startLine(GetParam().run), GetParam().line); }

// Without a limit there is no "until", and without any output the line ends at the port, with no
// colon. Only a limit of 1 gives "a PNG of it"; no limit at all reads "of each", as 2 does.
INSTANTIATE_TEST_SUITE_P(
    Table, StartLine,
    ::testing::Values(
        StartCase{"Nothing", {"/dev/pts/3", 0, "", ""}, "Capturing from /dev/pts/3"},
        StartCase{"OneFrame", {"COM1", 1, "shots", ""}, "Capturing from COM1 until 1 frame: a PNG of it into shots"},
        StartCase{
            "TwoFrames", {"COM1", 2, "shots", ""}, "Capturing from COM1 until 2 frames: a PNG of each into shots"},
        StartCase{"Both",
                  {"COM2", 0, "shots", "run.gif"},
                  "Capturing from COM2: a PNG of each into shots, recorded to run.gif"},
        StartCase{"RecordingOnly", {"COM2", 0, "", "run.gif"}, "Capturing from COM2: recorded to run.gif"}),
    [](const auto& info) { return std::string(info.param.name); });

// `figures` are the frames written, bytes received, seconds elapsed and frames per second, in that
// order.
struct StatusCase {
  const char* name;
  std::uint64_t limit;
  ProgressFigures figures;
  std::string line;
};

class StatusLineText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineText, ShowsTheFigures) {
  EXPECT_EQ(statusLine({"COM1", GetParam().limit, "", ""}, GetParam().figures), GetParam().line);
}

// The rate is shown as given, not worked out from frames and seconds. Times are cut to whole
// seconds: in HalfWay 100 frames remain at 61.2 a second, 1.63 s, shown as 0:01. In Hours 999,990
// frames at 0.01 a second are 99,999,000 s, which is 27777:30:00. A rate of 0 gives no time left,
// as there is nothing to divide by. Sizes go by thousands, so 999 stays in bytes and 1500 becomes
// 1.5 kB.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusLineText,
    ::testing::Values(
        StatusCase{"NoLimit",
                   0,
                   {1234, 12'345'678, 83.4, 52.34},
                   "1234 frames written, 52.3 frames/s, 12.3 MB received, 1:23 elapsed"},
        StatusCase{
            "HalfWay",
            200,
            {100, 6'000'000, 1.6, 61.2},
            "[##########..........]  50% 100 of 200 frames written, 61.2 frames/s, 6.0 MB received, 0:01 elapsed, "
            "0:01 left"},
        StatusCase{
            "NothingYet",
            1,
            {0, 999, 0.2, 0},
            "[....................]   0% 0 of 1 frame written, 0.0 frames/s, 999 bytes received, 0:00 elapsed, time "
            "left unknown"},
        StatusCase{"Hours",
                   1'000'000,
                   {10, 1500, 3725, 0.01},
                   "[....................]   0% 10 of 1000000 frames written, 0.010 frames/s, 1.5 kB received, 1:02:05 "
                   "elapsed, 27777:30:00 left"},
        StatusCase{"Done",
                   3,
                   {3, 0, 0.5, 6},
                   "[####################] 100% 3 of 3 frames written, 6.0 frames/s, 0 bytes received, 0:00 elapsed, "
                   "0:00 left"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
