// Which device a waiting viewer opens by itself, decided from what is really under the name: a
// small sysfs tree of the test's own stands for the machine's, its dev/char entry for the node of
// /dev/null (which every machine has) leading to a USB adapter or a built-in port; pseudo-
// terminals and links are real.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/linux/device_identity.h"
#include "viewer/connection/reconnect_rule.h"

namespace {

namespace fs = std::filesystem;
using Choice = ReconnectChoice::Kind;

struct Usb {
  std::string serial;  // empty: the adapter has none
  std::string usbPort = "1-1";
  std::string interface = "00";
};

// What a fake tree holds behind the node: a USB adapter, or a built-in port when nothing.
using Behind = std::optional<Usb>;

class FakeSysfs {
 public:
  FakeSysfs() {
    char folder[] = "/tmp/morqa-sysfs-XXXXXX";
    if (mkdtemp(folder) != nullptr) root = folder;
  }
  ~FakeSysfs() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  // Puts `behind` behind the node, replacing what was there.
  void put(const Behind& behind) {
    std::error_code ignored;
    fs::remove_all(root / "devices", ignored);
    fs::remove_all(root / "dev", ignored);
    fs::path classFolder;
    if (behind) {
      const fs::path device = root / "devices/pci0000:00/usb1" / behind->usbPort;
      const fs::path interface = device / (behind->usbPort + ":1.0");
      classFolder = interface / "ttyUSB0/tty/ttyUSB0";
      fs::create_directories(classFolder);
      write(device / "idVendor", "0403");
      write(device / "idProduct", "6001");
      write(device / "manufacturer", "FTDI");
      write(device / "product", "FT232R USB UART");
      if (!behind->serial.empty()) write(device / "serial", behind->serial);
      write(interface / "bInterfaceNumber", behind->interface);
    } else {
      classFolder = root / "devices/platform/serial8250/tty/ttyS1";
      fs::create_directories(classFolder);
      write(classFolder / "type", "4");
    }
    fs::create_directories(root / "dev/char");
    fs::create_directory_symlink(fs::relative(classFolder, root / "dev/char"), root / "dev/char/1:3");
  }

  DeviceIdentity identify(const std::string& name) const { return identifyDeviceIn(name, root.string()); }

 private:
  static void write(const fs::path& file, const std::string& line) { std::ofstream(file) << line << "\n"; }
  fs::path root;
};

struct SysfsCase {
  const char* what;
  Behind left;
  Behind now;
  Choice choice;
  std::string whatIsThere;
};

class SysfsRuleTest : public ::testing::TestWithParam<SysfsCase> {};

TEST_P(SysfsRuleTest, OpensOnlyTheDeviceThatLeft) {
  const SysfsCase& c = GetParam();
  FakeSysfs sysfs;
  sysfs.put(c.left);
  const DeviceIdentity left = sysfs.identify("/dev/null");
  ASSERT_EQ(left.kind, c.left ? DeviceIdentity::Kind::Identified : DeviceIdentity::Kind::Port);
  sysfs.put(c.now);
  const ReconnectChoice choice = chooseReconnect(left, sysfs.identify("/dev/null"));
  EXPECT_EQ(choice.kind, c.choice);
  EXPECT_EQ(choice.whatIsThere, c.whatIsThere);
  EXPECT_EQ(choice.device, c.choice == Choice::Open ? "/dev/null" : "");
}

const std::string otherAdapter = "FTDI FT232R USB UART (0403:6001, serial B2, interface 00) at /dev/null";

INSTANTIATE_TEST_SUITE_P(
    Identities, SysfsRuleTest,
    ::testing::Values(SysfsCase{"SameSerialNumber", Usb{"A1"}, Usb{"A1", "1-4"}, Choice::Open, ""},
                      SysfsCase{"OtherSerialNumber", Usb{"A1"}, Usb{"B2"}, Choice::OtherDevice, otherAdapter},
                      SysfsCase{"SameAdapterOtherInterface", Usb{"A1"}, Usb{"A1", "1-1", "01"}, Choice::OtherDevice,
                                "FTDI FT232R USB UART (0403:6001, serial A1, interface 01) at /dev/null"},
                      SysfsCase{"NoSerialNumberSameUsbPort", Usb{""}, Usb{""}, Choice::Open, ""},
                      SysfsCase{"NoSerialNumberOtherUsbPort", Usb{""}, Usb{"", "1-2"}, Choice::OtherDevice,
                                "FTDI FT232R USB UART (0403:6001, port 1-2, interface 00) at /dev/null"},
                      SysfsCase{"AdapterGoneBuiltInPortThere", Usb{"A1"}, std::nullopt, Choice::OtherDevice,
                                "a port (/dev/null)"},
                      SysfsCase{"BuiltInPortByItsPath", std::nullopt, std::nullopt, Choice::Open, ""},
                      SysfsCase{"BuiltInPortByItsPathWhateverIsThere", std::nullopt, Usb{"B2"}, Choice::Open, ""}),
    [](const auto& info) { return std::string(info.param.what); });

// udev names an adapter in /dev/serial/by-id by a relative link (../../ttyUSB0): each hop is
// followed from the folder of the link, not the working folder, and the adapter plugged in again
// under that name is opened.
TEST(RelativeLinkRuleTest, AnAdapterKnownByItsByIdLinkIsOpenedAgain) {
  char made[] = "/tmp/morqa-dev-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const fs::path dev = made;
  fs::create_directories(dev / "serial/by-id");
  fs::create_symlink("/dev/null", dev / "ttyUSB0");
  const std::string byId = (dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0").string();
  fs::create_symlink("../../ttyUSB0", byId);
  FakeSysfs sysfs;
  sysfs.put(Usb{"A1"});
  const DeviceIdentity left = sysfs.identify(byId);
  EXPECT_EQ(left.names, (std::vector<std::string>{byId, (dev / "ttyUSB0").string(), "/dev/null"}));
  EXPECT_EQ(left.kind, DeviceIdentity::Kind::Identified);
  sysfs.put(Usb{"A1", "1-4"});
  const ReconnectChoice choice = chooseReconnect(left, sysfs.identify(byId));
  EXPECT_EQ(choice.kind, Choice::Open);
  EXPECT_EQ(choice.device, "/dev/null");
  std::error_code ignored;
  fs::remove_all(dev, ignored);
}

// A pseudo-terminal of the test's own, held open while it lives, and a link to it.
class Terminal {
 public:
  Terminal() {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Terminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  std::string path;

 private:
  int master = -1;
  int slave = -1;
};

class PseudoTerminalRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char made[] = "/tmp/morqa-rule-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    folder = made;
    ASSERT_FALSE(terminal.path.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // Makes `link` anew, pointing at `target`, by a rename into place.
  void makeLink(const std::string& link, const std::string& target) {
    const fs::path made = fs::path(folder) / ".new";
    fs::create_symlink(target, made);
    fs::rename(made, link);
  }

  fs::path folder;
  Terminal terminal;
};

TEST_F(PseudoTerminalRuleTest, NamedDirectlyItIsNeverOpenedByItself) {
  const DeviceIdentity left = identifyDevice(terminal.path);
  ASSERT_EQ(left.kind, DeviceIdentity::Kind::PseudoTerminal);
  EXPECT_TRUE(reopenedOnlyByKey(left));
  // Even with the very number there again.
  EXPECT_EQ(chooseReconnect(left, identifyDevice(terminal.path)).kind, Choice::Wait);
}

TEST_F(PseudoTerminalRuleTest, ThroughALinkItIsOpenedOnceTheLinkIsMadeAnew) {
  const std::string link = (folder / "port").string();
  makeLink(link, terminal.path);
  const DeviceIdentity left = identifyDevice(link);
  ASSERT_EQ(left.kind, DeviceIdentity::Kind::PseudoTerminal);
  EXPECT_FALSE(reopenedOnlyByKey(left));

  // The same number under the link nobody touched is somebody else's terminal by now.
  const ReconnectChoice untouched = chooseReconnect(left, identifyDevice(link));
  EXPECT_EQ(untouched.kind, Choice::OtherDevice);
  EXPECT_EQ(untouched.whatIsThere,
            "a pseudo-terminal (" + terminal.path + "), under the link that named the device that left");

  // Whoever makes the link anew names the device, even under the same number.
  makeLink(link, terminal.path);
  const ReconnectChoice remade = chooseReconnect(left, identifyDevice(link));
  EXPECT_EQ(remade.kind, Choice::Open);
  EXPECT_EQ(remade.device, terminal.path);
}

TEST(MultiplexerRuleTest, PtmxUnderTheNameIsNeverOpened) {
  FakeSysfs sysfs;
  sysfs.put(std::nullopt);
  const ReconnectChoice choice = chooseReconnect(sysfs.identify("/dev/null"), identifyDevice("/dev/ptmx"));
  EXPECT_EQ(choice.kind, Choice::OtherDevice);
  EXPECT_EQ(choice.whatIsThere, "/dev/ptmx, which opens another device each time");
}

}  // namespace
