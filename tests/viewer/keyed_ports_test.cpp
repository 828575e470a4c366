// Which key a device given by --port PATH gets for the run, and the lines that list the keys.
#include "viewer/connection/keyed_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One list of ports and one --port value, with the key expected for it. An empty `lines` means the
// listing is not compared, not that it should be empty.
struct KeyedCase {
  const char* what;
  std::vector<PortChoice> listed;
  std::string given;  // --port's value
  int key;            // the key it gets, 0 for none
  std::vector<std::string> lines;
};

const PortChoice adapter{"COM1", "/dev/ttyUSB0", "FTDI FT232R USB UART"};
// The false marks a chosen device that is not there, so its key finds nothing and can be given
// away.
const PortChoice absentChoice{"COM2", "/tmp/gone", "chosen by MORQA_COM2", false};
const PortChoice third{"COM3", "/dev/ttyS1", ""};
// Keys stop at 8, so this port has none and is listed by the --port value that opens it.
const PortChoice aboveTheKeys{"COM9", "USB Serial Port", ""};

std::vector<PortChoice> everyKeyTaken() {
  std::vector<PortChoice> all;
  for (int n = 1; n <= 8; ++n) all.push_back({"COM" + std::to_string(n), "/dev/ttyUSB" + std::to_string(n), ""});
  return all;
}

class KeyedPortsTest : public ::testing::TestWithParam<KeyedCase> {};

// givePortKeyTo comes first because it sets what the later calls answer from: they are not told
// the given path.
TEST_P(KeyedPortsTest, PathGetsTheFirstKeyThatFindsNothingAndIsListedInKeyOrder) {
  const KeyedCase& c = GetParam();
  EXPECT_EQ(givePortKeyTo(c.given, c.listed), c.key);
  if (!c.lines.empty()) {
    EXPECT_EQ(keyedPortLines(c.listed), c.lines);
  }
  if (c.key != 0) {
    EXPECT_EQ(nameOpenedByKey(c.key), c.given);
    EXPECT_EQ(keyOpening(c.given), c.key);
    // The key's own port name no longer opens by that key.
    EXPECT_EQ(keyOpening("COM" + std::to_string(c.key)), 0);
  } else {
    // No key was given, so key 1 must open COM1, even if an earlier case in the same process gave
    // key 1 to a path, as NoPorts does.
    EXPECT_EQ(nameOpenedByKey(1), "COM1");
  }
}

// In AbsentChoiceFreesItsKey key 1 finds the adapter and key 2 finds nothing, so the path gets 2
// and its line replaces the absent choice's. A path that a key already finds gets no second key,
// and COM3 is refused because it is a key's own name.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedPortsTest,
    ::testing::Values(
        KeyedCase{"NoPorts", {}, "/dev/ttyACM0", 1, {"1 /dev/ttyACM0 (--port)"}},
        KeyedCase{"AbsentChoiceFreesItsKey",
                  {adapter, absentChoice, third, aboveTheKeys},
                  "/dev/pts/4",
                  2,
                  {"1 COM1 /dev/ttyUSB0 FTDI FT232R USB UART", "2 /dev/pts/4 (--port)", "3 COM3 /dev/ttyS1",
                   "--port COM9 COM9 USB Serial Port"}},
        KeyedCase{"GivenAfterTheLastKeyedPort",
                  {adapter, aboveTheKeys},
                  "/dev/ttyACM0",
                  2,
                  {"1 COM1 /dev/ttyUSB0 FTDI FT232R USB UART", "2 /dev/ttyACM0 (--port)",
                   "--port COM9 COM9 USB Serial Port"}},
        KeyedCase{
            "PathAKeyFindsKeepsThatKey", {adapter}, "/dev/ttyUSB0", 0, {"1 COM1 /dev/ttyUSB0 FTDI FT232R USB UART"}},
        KeyedCase{"PortKeyNameIsNoPath", {}, "COM3", 0, {}},
        KeyedCase{"EveryKeyTaken", everyKeyTaken(), "/dev/ttyACM0", 0, {}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
