// Windows' own list of serial ports as the start-up listing shows it.
#include <gtest/gtest.h>

#include <cctype>

#include "link/win32/serial_comm_ports.h"

namespace {

struct ListingCase {
  const char* what;
  std::vector<SerialCommValue> values;
  std::vector<std::pair<std::string, std::string>> expected;  // port, device
};

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.what; }

class SerialCommListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SerialCommListingTest, KeysTakeTheirPortsInKeyOrder) {
  std::vector<std::pair<std::string, std::string>> listed;
  for (const PortChoice& choice : portChoicesFrom(GetParam().values)) {
    listed.emplace_back(choice.portName, choice.device);
    EXPECT_EQ(choice.description, "");
  }
  EXPECT_EQ(listed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SerialCommListingTest,
    ::testing::Values(ListingCase{"none", {}, {}},
                      ListingCase{
                          "registry order is not key order",
                          {{"\\Device\\VCP0", "COM5"}, {"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial1", "COM2"}},
                          {{"COM1", "\\Device\\Serial0"}, {"COM2", "\\Device\\Serial1"}, {"COM5", "\\Device\\VCP0"}}},
                      ListingCase{"names in other letter cases",
                                  {{"\\Device\\USBSER000", "com3"}, {"\\Device\\Serial0", "Com8"}},
                                  {{"COM3", "\\Device\\USBSER000"}, {"COM8", "\\Device\\Serial0"}}},
                      ListingCase{"ports no key opens",
                                  {{"a", "COM9"},
                                   {"b", "COM10"},
                                   {"c", "COM0"},
                                   {"d", "COM01"},
                                   {"e", "LPT1"},
                                   {"f", "COM"},
                                   {"g", ""},
                                   {"h", "COM1 "},
                                   {"i", "CON1"},
                                   {"\\Device\\Serial0", "COM4"}},
                                  {{"COM4", "\\Device\\Serial0"}}},
                      ListingCase{"a port listed twice keeps its first device",
                                  {{"\\Device\\Serial0", "COM2"}, {"\\Device\\Serial9", "COM2"}},
                                  {{"COM2", "\\Device\\Serial0"}}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
