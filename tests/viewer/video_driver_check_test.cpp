/*
 * Checks when invisibleWindowReason refuses the SDL video driver in use, given what
 * SDL_VIDEODRIVER holds. Each table row runs the one test body once: dummy and offscreen are
 * refused unless the variable names them, while x11, wayland and a null driver name pass.
 */
#include <gtest/gtest.h>

#include "viewer/window/video_driver_check.h"

namespace {

struct DriverCase {
  const char* name;
  const char* driverInUse;
  const char* chosen;  // SDL_VIDEODRIVER, null when unset
  bool refused;
};

class VideoDriverCheckTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(VideoDriverCheckTest, OnlyAnUnchosenOffScreenDriverIsRefused) {
  const DriverCase& c = GetParam();
  const auto reason = invisibleWindowReason(c.driverInUse, c.chosen);
  EXPECT_EQ(reason.has_value(), c.refused);
  // droppedByTheServer in window_test_fixture.h searches standard error for "no display found", so
  // that part of the text must stay the same in both places.
  if (reason) {
    EXPECT_EQ(*reason, "no display found (is DISPLAY set to a running X server?)");
  }
}

// A choice counts only as a whole name: "dumm" does not choose dummy, but "x11,dummy" does, and
// case is ignored. Row names end up in test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Drivers, VideoDriverCheckTest,
                         ::testing::Values(DriverCase{"X11", "x11", nullptr, false},
                                           DriverCase{"Wayland", "wayland", nullptr, false},
                                           DriverCase{"OffscreenFallback", "offscreen", nullptr, true},
                                           DriverCase{"DummyFallback", "dummy", nullptr, true},
                                           DriverCase{"OtherDriverChosen", "offscreen", "x11", true},
                                           DriverCase{"EmptyChoice", "dummy", "", true},
                                           DriverCase{"PrefixIsNotAChoice", "dummy", "dumm", true},
                                           DriverCase{"DummyChosen", "dummy", "dummy", false},
                                           DriverCase{"ChosenInOtherCase", "offscreen", "OffScreen", false},
                                           DriverCase{"ChosenInAList", "dummy", "x11,dummy", false},
                                           DriverCase{"NoDriverName", nullptr, nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
