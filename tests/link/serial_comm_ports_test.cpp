// Windows' own list of serial ports as the start-up listing shows it.
#include <gtest/gtest.h>

#include <cctype>

#include "link/win32/serial_comm_ports.h"

namespace {

// The two lists hold their pairs the opposite way round: values has device then port, expected has
// port then name.
struct ListingCase {
  const char* what;
  std::vector<SerialCommValue> values;
  std::vector<std::pair<std::string, std::string>> expected;  // port, name
  // Left out by most cases, which then expect the device path as the name. Where it is given, the
  // port in capitals is the key, so the value "com12" still finds "COM12".
  FriendlyNames friendly = {};
};

// GoogleTest calls this to show the parameter; without it a failure would print the struct's raw
// bytes.
void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.what; }

class SerialCommListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SerialCommListingTest, PortsInNumberOrderByDeviceManagersNames) {
  std::vector<std::pair<std::string, std::string>> listed;
  for (const PortChoice& choice : portChoicesFrom(GetParam().values, GetParam().friendly)) {
    listed.emplace_back(choice.portName, choice.device);
    EXPECT_EQ(choice.description, "");
  }
  // Comparing whole vectors makes a missing, extra or misplaced port fail alike.
  EXPECT_EQ(listed, GetParam().expected);
}

// The accepted names run from COM1 to COM256 in any letter case: COM0, COM01, COM257 and names
// with anything after the digits drop out. Order is by number, so COM9 precedes COM10, which
// sorting as text would reverse. Of a friendly name only the final port suffix goes: "USB Serial
// Device (second) (COM12)" keeps "(second)". COM7 has a friendly name but no value, so it is not
// listed.
INSTANTIATE_TEST_SUITE_P(
    Values, SerialCommListingTest,
    ::testing::Values(
        ListingCase{"none", {}, {}},
        ListingCase{"registry order is not key order",
                    {{"\\Device\\VCP0", "COM5"}, {"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial1", "COM2"}},
                    {{"COM1", "\\Device\\Serial0"}, {"COM2", "\\Device\\Serial1"}, {"COM5", "\\Device\\VCP0"}}},
        ListingCase{"names in other letter cases",
                    {{"\\Device\\USBSER000", "com3"}, {"\\Device\\Serial0", "Com8"}},
                    {{"COM3", "\\Device\\USBSER000"}, {"COM8", "\\Device\\Serial0"}}},
        // Above the keys' ports, --port COMn opens them: listed after those.
        ListingCase{"ports above the keys and names that are no port",
                    {{"b", "COM10"},
                     {"a", "COM9"},
                     {"top", "COM256"},
                     {"j", "COM257"},
                     {"c", "COM0"},
                     {"d", "COM01"},
                     {"e", "LPT1"},
                     {"f", "COM"},
                     {"g", ""},
                     {"h", "COM1 "},
                     {"i", "CON1"},
                     {"k", "COM1x"},
                     {"\\Device\\Serial0", "COM4"}},
                    {{"COM4", "\\Device\\Serial0"}, {"COM9", "a"}, {"COM10", "b"}, {"COM256", "top"}}},
        ListingCase{
            "Device Manager's names where it has them",
            {{"\\Device\\VCP0", "COM3"}, {"\\Device\\Serial0", "COM1"}, {"\\Device\\VCP1", "com12"}},
            {{"COM1", "\\Device\\Serial0"}, {"COM3", "USB Serial Port"}, {"COM12", "USB Serial Device (second)"}},
            {{"COM3", "USB Serial Port (COM3)"},
             {"COM12", "USB Serial Device (second) (COM12)"},
             {"COM7", "Gone Port (COM7)"}}},
        ListingCase{"a port listed twice keeps its first device",
                    {{"\\Device\\Serial0", "COM2"}, {"\\Device\\Serial9", "COM2"}},
                    {{"COM2", "\\Device\\Serial0"}}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores and must differ from each other,
      // so a new case's text has to stay unique once its spaces and punctuation are gone.
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
