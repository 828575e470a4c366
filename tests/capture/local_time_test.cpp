// Capture files are named after the local time they were taken at: the local date and time of
// the zone the user is in, field by field, to the millisecond.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "capture/local_time.h"

namespace {

using namespace std::chrono;

struct StemCase {
  const char* name;
  const char* zone;  // as TZ gives it: "XYZ-3" is three hours east of UTC
  sys_time<milliseconds> when;
  const char* stem;
};

class LocalTimeTest : public ::testing::TestWithParam<StemCase> {
 protected:
  void SetUp() override {
    if (const char* zone = getenv("TZ")) saved = zone;
    setenv("TZ", GetParam().zone, 1);
    tzset();
  }
  void TearDown() override {
    if (saved.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved.c_str(), 1);
    }
    tzset();
  }

  std::string saved;
};

TEST_P(LocalTimeTest, StemIsTheLocalDateAndTimeFieldByField) {
  EXPECT_EQ(captureStem(GetParam().when), GetParam().stem);
  EXPECT_EQ(captureSecondStem(GetParam().when), std::string(GetParam().stem).substr(0, 21));
}

constexpr auto newYearsEve = sys_days{year{2026} / December / 31} + hours{22} + minutes{59} + seconds{59};

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeTest,
    ::testing::Values(
        // Every field of a date differs in order and size from its neighbours once the zone has moved it on.
        StemCase{"EastIntoTheNextYear", "XYZ-3", newYearsEve + milliseconds{42}, "morqa-20270101-015959-042"},
        StemCase{"Utc", "UTC0", newYearsEve + milliseconds{999}, "morqa-20261231-225959-999"},
        StemCase{"WestOnAMorning", "XYZ+11", sys_days{year{2027} / March / 5} + hours{18} + minutes{7} + seconds{3},
                 "morqa-20270305-070703-000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
