// How COM<n> finds its device on Linux: MORQA_COM<n>, else the n-th port present in key order,
// never the kernel's console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "link/linux/port_names.h"
#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

namespace {

// Clears MORQA_COM1..MORQA_COM8 for the test and puts back what was there.
class PortKeyTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    // The bounds match the eight slots of saved, so a wider range of keys needs a larger array as
    // well.
    for (int n = 1; n <= 8; ++n) {
      const char* value = std::getenv(variable(n).c_str());
      // The value is copied into a string before unsetenv, because the pointer from getenv may not
      // outlive a change to the environment. nullopt records that the variable was not set, which
      // differs from being set to an empty text.
      saved[n - 1] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(variable(n).c_str());
    }
  }
  void TearDown() override {
    for (int n = 1; n <= 8; ++n) {
      // A variable that was absent before the test is removed again, not set to "", so later tests
      // in this process find the environment as it was.
      if (saved[n - 1]) {
        setenv(variable(n).c_str(), saved[n - 1]->c_str(), 1);
      } else {
        unsetenv(variable(n).c_str());
      }
    }
  }
  static std::string variable(int n) { return "MORQA_COM" + std::to_string(n); }

  // Slot n - 1 belongs to COM<n>: the old value of MORQA_COM5 is in saved[4].
  std::optional<std::string> saved[8];
};

TEST_F(PortKeyTest, KeyOpensTheDeviceItsVariableNames) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  setenv("MORQA_COM5", device.portName().c_str(), 1);
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(link.open("COM5", 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  // The link goes by the key it was opened with, while lastFailure().device holds the path the key
  // led to, filled in even though the open succeeded.
  EXPECT_EQ(link.name(), "COM5");
  EXPECT_EQ(link.lastFailure().device, device.portName());
  // A byte from this device's own end proves that the key reached it and not another port of the
  // machine.
  ASSERT_TRUE(device.send({0x5A}));
  ASSERT_TRUE(recorder::waitForBytes(1));
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{0x5A}));
}

TEST_F(PortKeyTest, VariableNamingNoDeviceFailsWithThatDevice) {
  setenv("MORQA_COM3", absentPortName().c_str(), 1);
  SerialLink link;
  EXPECT_EQ(link.open("COM3", 115200, 0, 8), LinkOpenResult::OpenFailed);
  // The variable decides alone: when its device is missing, the open fails on that path and does
  // not fall back to the third port present.
  EXPECT_EQ(link.lastFailure().device, absentPortName());
  EXPECT_EQ(link.lastFailure().reason, "No such file or directory");
}

TEST_F(PortKeyTest, KeyBeyondThePortsPresentFindsNone) {
  // SetUp has cleared the variables, so position alone counts here. With two ports present the key
  // is COM3, and the reason says "2 present; set MORQA_COM3 to choose a device".
  const std::size_t present = presentSerialPorts().size();
  const std::string key = "COM" + std::to_string(present + 1);
  SerialLink link;
  EXPECT_EQ(link.open(key.c_str(), 115200, 0, 8), LinkOpenResult::OpenFailed);
  EXPECT_EQ(link.name(), key);
  // No device was found for the key, so the field stays empty instead of repeating the key.
  EXPECT_EQ(link.lastFailure().device, "");
  EXPECT_EQ(link.lastFailure().reason, "no serial port found for this key (" + std::to_string(present) +
                                           " present; set MORQA_COM" + std::to_string(present + 1) +
                                           " to choose a device)");
}

TEST_F(PortKeyTest, ChoicesListTheKeysThatResolveInKeyOrder) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  // Only COM3 gets a variable, so it must show this device whatever the third port present is, and
  // the other keys still go by position.
  setenv("MORQA_COM3", device.portName().c_str(), 1);
  const std::vector<SystemPort> present = presentSerialPorts();
  const std::vector<PortChoice> choices = listPortChoices();
  std::vector<std::string> keys;
  for (const PortChoice& choice : choices) {
    keys.push_back(choice.portName);
    EXPECT_FALSE(choice.device.empty()) << choice.portName;
    if (choice.portName == "COM3") {
      EXPECT_EQ(choice.device, device.portName());
      EXPECT_EQ(choice.description, "chosen by MORQA_COM3");
    } else {
      // Dropping the three letters of "COM" leaves the number. Keys count from 1 and the vector
      // from 0, so COM1 is present[0].
      const std::size_t n = std::stoul(choice.portName.substr(3));
      // This has to be an ASSERT, since a number beyond the list would make the next line read
      // past its end.
      ASSERT_LE(n, present.size());
      EXPECT_EQ(choice.device, present[n - 1].device);
    }
  }
  std::vector<std::string> expected;
  for (std::size_t n = 1; n <= 8; ++n) {
    // Keys without a device leave a gap and are not renumbered. With one port present the list is
    // COM1, COM3; with none it is COM3 alone; with four it is COM1 to COM4, with COM3 listed once.
    if (n == 3 || n <= present.size()) {
      expected.push_back("COM" + std::to_string(n));
    }
  }
  EXPECT_EQ(keys, expected);
}

TEST(PortKeyOrderTest, UsbFirstThenByNameWithoutTheConsole) {
  // Numbers in names count as numbers: as plain text ttyUSB10 would sort before ttyUSB2, and
  // ttyS10 before ttyS2, which is how they stand here.
  const std::vector<SystemPort> found{
      {"/dev/ttyS0", "console", false}, {"/dev/ttyS10", "", false}, {"/dev/ttyS2", "", false},
      {"/dev/ttyUSB10", "", true},      {"/dev/ttyUSB2", "", true}, {"/dev/ttyACM0", "", true},
  };
  std::vector<std::string> order;
  // ttyS0 drops out because it is among the consoles; /dev/tty0 matches no port found and changes
  // nothing.
  for (const SystemPort& port : inKeyOrder(found, {"/dev/tty0", "/dev/ttyS0"})) {
    order.push_back(port.device);
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS10"}));
}

TEST(PortKeyOrderTest, ConsolesNamedByTheKernel) {
  EXPECT_EQ(consoleDevicesIn("ttyS0\n"), (std::vector<std::string>{"/dev/ttyS0"}));
  // Names are separated by spaces and the text ends in a newline. A newline left on the last name
  // would give a path that equals no port, and that console would slip through the filter.
  EXPECT_EQ(consoleDevicesIn("tty0 ttyS0 ttyUSB1\n"),
            (std::vector<std::string>{"/dev/tty0", "/dev/ttyS0", "/dev/ttyUSB1"}));
  EXPECT_TRUE(consoleDevicesIn("").empty());
}

// Lists the ports only; nothing here opens one.
TEST(PortKeyOrderTest, TheActiveConsoleIsNeverAPortForAKey) {
  std::ifstream file("/sys/class/tty/console/active");
  if (!file) {
    GTEST_SKIP() << "this system names no active console";
  }
  // Stream buffer iterators keep white space, so the parser gets the kernel's text whole, with its
  // final newline.
  const std::vector<std::string> consoles =
      consoleDevicesIn(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  // With an empty list the loop below would pass without having compared anything.
  ASSERT_FALSE(consoles.empty());
  for (const SystemPort& port : presentSerialPorts()) {
    EXPECT_EQ(std::find(consoles.begin(), consoles.end(), port.device), consoles.end()) << port.device;
  }
}

// A small sysfs of its own: what the kernel shows for a USB adapter, a real UART, an empty UART
// slot, a virtual terminal and a pseudo-terminal. Listing must find the two ports from these files
// alone.
class SysfsPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so the pattern must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/morqa-sysfs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // The tty will link to the interface folder, while the maker and product names lie one level
    // up in the device folder. The listing has to climb from one to the other to find them.
    const auto usbDevice = root / "devices/pci0000:00/usb1/1-2";
    const auto usbInterface = usbDevice / "1-2:1.0";
    const auto uarts = root / "devices/platform/serial8250";
    std::filesystem::create_directories(usbInterface);
    std::filesystem::create_directories(uarts);
    write(usbDevice / "idVendor", "0403\n");
    write(usbDevice / "manufacturer", "FTDI\n");
    write(usbDevice / "product", "FT232R USB UART\n");
    tty("ttyUSB0", usbInterface, "");
    // ttyS1 and ttyS3 hang on the same parent and differ only in the type file: 4 is listed as a
    // port, 0 is passed over.
    tty("ttyS1", uarts, "4\n");
    tty("ttyS3", uarts, "0\n");
    // Neither of these two gets a device link, and neither may be listed.
    tty("tty1", {}, "");
    tty("ptmx", {}, "");
  }
  // remove_all deletes the symbolic links themselves and does not follow them.
  void TearDown() override { std::filesystem::remove_all(root); }

  static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }
  void tty(const std::string& name, const std::filesystem::path& device, const std::string& uartType) {
    const auto folder = root / "class/tty" / name;
    std::filesystem::create_directories(folder);
    // The target is an absolute path under root. A relative one would be resolved from the folder
    // that holds the link and would point nowhere.
    if (!device.empty()) std::filesystem::create_directory_symlink(device, folder / "device");
    if (!uartType.empty()) write(folder / "type", uartType);
  }

  std::filesystem::path root;
};

TEST_F(SysfsPortsTest, FindsTheAdapterAndTheUartOnlyWithTheAdaptersName) {
  std::vector<SystemPort> found = serialPortsIn((root / "class/tty").string());
  // Sorted by path so that the indexes below do not depend on the order in which the folder was
  // read.
  std::sort(found.begin(), found.end(), [](const SystemPort& a, const SystemPort& b) { return a.device < b.device; });
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].device, "/dev/ttyS1");
  EXPECT_FALSE(found[0].usb);
  // The UART has no maker or product file above it, so its description is empty.
  EXPECT_EQ(found[0].description, "");
  EXPECT_EQ(found[1].device, "/dev/ttyUSB0");
  EXPECT_TRUE(found[1].usb);
  // Maker and product are joined by one space, without the newline that ends each file.
  EXPECT_EQ(found[1].description, "FTDI FT232R USB UART");
}

TEST(SysfsPortsAbsentTest, NoFolderMeansNoPorts) { EXPECT_TRUE(serialPortsIn("/nonexistent/class/tty").empty()); }

}  // namespace
