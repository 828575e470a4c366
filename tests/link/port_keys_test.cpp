// Which port names the digit keys open: the rule the key list, the hint and --port all follow.
#include "link/port_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct KeyCase {
  const char* name;
  int number;  // portNumber
  // 0 when no digit key opens the name, which may still be a port, as COM9 is.
  int key;     // portKeyOf
};

class PortKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PortKeysTest, OnlyComFollowedByANumberIsAPortAndOnlyTheFirstEightAreKeys) {
  EXPECT_EQ(portNumber(GetParam().name), GetParam().number) << GetParam().name;
  EXPECT_EQ(portKeyOf(GetParam().name), GetParam().key) << GetParam().name;
}

// Pairs sit on each side of a limit: COM8 has a key and COM9 only a number, COM999 is a number and
// COM1000 is none. A leading zero, lower case, a sign or a trailing letter gives 0 for both.
INSTANTIATE_TEST_SUITE_P(Names, PortKeysTest,
                         ::testing::Values(KeyCase{"COM1", 1, 1}, KeyCase{"COM8", 8, 8}, KeyCase{"COM9", 9, 0},
                                           KeyCase{"COM12", 12, 0}, KeyCase{"COM999", 999, 0}, KeyCase{"COM1000", 0, 0},
                                           KeyCase{"COM0", 0, 0}, KeyCase{"COM01", 0, 0}, KeyCase{"com1", 0, 0},
                                           KeyCase{"COM", 0, 0}, KeyCase{"COM1a", 0, 0}, KeyCase{"COM-1", 0, 0},
                                           KeyCase{"/dev/ttyUSB0", 0, 0}, KeyCase{"", 0, 0}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and may not
                           // be empty: "COM-1" becomes COM_1 and "" becomes Empty.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name.empty() ? std::string("Empty") : name;
                         });

}  // namespace
