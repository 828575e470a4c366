// Which device a waiting viewer opens by itself on Windows, decided by the device instance that
// SetupAPI gives for the port's name: Ports-class devices are made in the registry (Wine's, under
// the Windows suite) for the test's ports, COM numbers no other test uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/device_identity.h"
#include "tests/link/port_device_entries.h"
#include "viewer/connection/reconnect_rule.h"

namespace {

using Choice = ReconnectChoice::Kind;

class WindowsReconnectRuleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& id : made) removePortDevice(id.c_str(), nullptr);
  }
  std::string add(const char* port, const char* friendly) {
    std::string id = addPortDevice(port, friendly, nullptr);
    if (!id.empty()) made.push_back(id);
    return id;
  }
  void remove(const std::string& id) {
    ASSERT_TRUE(removePortDevice(id.c_str(), nullptr));
    std::erase(made, id);
  }
  std::vector<std::string> made;
};

TEST_F(WindowsReconnectRuleTest, OnlyTheSameDeviceInstanceIsOpenedAgainByItself) {
  const std::string first = add("COM41", "USB Serial Port (COM41)");
  ASSERT_NE(first, "");
  const DeviceIdentity left = identifyDevice("COM41");
  ASSERT_EQ(left.kind, DeviceIdentity::Kind::Identified);
  EXPECT_EQ(left.identity, first);
  EXPECT_EQ(left.description, "USB Serial Port (COM41) (" + first + ")");

  // The same instance back under the name ("\\.\COM41" names the same port).
  const ReconnectChoice back = chooseReconnect(left, identifyDevice("\\\\.\\COM41"));
  EXPECT_EQ(back.kind, Choice::Open);
  EXPECT_EQ(back.device, "\\\\.\\COM41");

  // Another adapter, which Windows gives another instance, found where the first one was looked for.
  const std::string second = add("COM42", "USB Serial Port (COM42)");
  ASSERT_NE(second, "");
  ASSERT_NE(second, first);
  const ReconnectChoice other = chooseReconnect(left, identifyDevice("COM42"));
  EXPECT_EQ(other.kind, Choice::OtherDevice);
  EXPECT_EQ(other.whatIsThere, "USB Serial Port (COM42) (" + second + ") at COM42");

  // The instance gone: the name is a port that says nothing of itself, not the device that left.
  remove(first);
  const DeviceIdentity bare = identifyDevice("COM41");
  EXPECT_EQ(bare.kind, DeviceIdentity::Kind::Port);
  const ReconnectChoice nameAlone = chooseReconnect(left, bare);
  EXPECT_EQ(nameAlone.kind, Choice::OtherDevice);
  EXPECT_EQ(nameAlone.whatIsThere, "a port (COM41)");
}

}  // namespace
