// The link on Windows where the shared tests cannot reach: a device that is no serial port, and the
// line settings as the far end of the line sees them once the DCB has gone through SetCommState.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"
#include "tests/support/win32/device_line.h"

namespace {

TEST(WindowsOpenTest, DeviceThatIsNoSerialPortFailsTheSettings) {
  SerialLink link;
  EXPECT_EQ(link.open("NUL", 115200, 0, 8), LinkOpenResult::StateFailed);
  EXPECT_EQ(link.lastFailure().device, "NUL");
  EXPECT_NE(link.lastFailure().systemError, 0);
  EXPECT_FALSE(link.lastFailure().reason.empty());
}

struct ParityCase {
  const char* what;
  std::int32_t parity;
  long parenb;
  long parodd;
};

class WindowsLineSettingsTest : public RecordedLinkTest, public ::testing::WithParamInterface<ParityCase> {};

// Not asserted, because the device side cannot show them: VMIN (Wine reads the port
// asynchronously and leaves it at 0) and DTR/RTS (a pseudo-terminal has no such lines, and Wine
// reports no change of them back). Parity shows as the input check (INPCK) and the odd flag
// (PARODD), which every pseudo-terminal keeps, and as PARENB, which pseudo-terminals of Linux 6.0
// and later drop whatever they are asked; Wine does not read the settings back, so there the
// open succeeds and the device side sees PARENB off.
TEST_P(WindowsLineSettingsTest, DeviceSideSeesTheFixedSettings) {
  const ParityCase& parity = GetParam();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, parity.parity, 8), LinkOpenResult::Ok)
      << link.lastFailure().reason;
  ASSERT_TRUE(recorder::waitForOpened());
  std::map<std::string, long> seen = deviceLineSettings(device);
  ASSERT_FALSE(seen.empty()) << "the device bridge did not answer";
  ASSERT_EQ(seen.count("error"), 0u);
  ASSERT_EQ(seen.count("ptyparity"), 1u);
  const bool framingShown = seen["ptyparity"] == 1;
  std::map<std::string, long> expected{{"ispeed", 115200},
                                       {"ospeed", 115200},
                                       {"databits", 8},
                                       {"inpck", parity.parenb},
                                       {"parodd", parity.parodd},
                                       {"cstopb", 0},
                                       {"crtscts", 0},
                                       {"cread", 1},
                                       {"ixon", 0},
                                       {"ixoff", 0},
                                       {"ixany", 0},
                                       {"icrnl", 0},
                                       {"istrip", 0},
                                       {"opost", 0},
                                       {"icanon", 0},
                                       {"echo", 0},
                                       {"isig", 0}};
  expected["parenb"] = framingShown ? parity.parenb : 0;
  for (const auto& [name, value] : expected) {
    ASSERT_EQ(seen.count(name), 1u) << name;
    EXPECT_EQ(seen[name], value) << name << (framingShown ? "" : " (this kernel's pseudo-terminals drop PARENB)");
  }
}

INSTANTIATE_TEST_SUITE_P(NoneOddEven, WindowsLineSettingsTest,
                         ::testing::Values(ParityCase{"none", 0, 0, 0}, ParityCase{"odd", 1, 1, 1},
                                           ParityCase{"even", 2, 1, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
