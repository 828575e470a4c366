// A device unplugged and plugged in again under the same port name, as a USB adapter comes back
// under its stable name: each return is a new device (a new pseudo-terminal) behind one path.
// The name comes back in one of two ways, which a program waiting for it must both see:
//
//   renamed:  the name goes with the device; the next one's link is made beside it and renamed
//             onto the name, so that the name never points at a stale device;
//   relinked: the name stays behind, pointing at nothing, until it is removed and linked to the
//             next device.
//
//   ReturningDevice port(ReturningDevice::Return::relinked);
//   port.plugIn();                       // "" once a device is behind port.portName()
//   port.present()->send(bytes);
//   port.unplug();                       // the program's end hangs up
#pragma once

#include <memory>
#include <string>

#include "tests/support/device_side.h"
#include "tools/support/temp_folder.h"

class ReturningDevice {
 public:
  enum class Return { renamed, relinked };

  explicit ReturningDevice(Return how);
  ~ReturningDevice();
  ReturningDevice(const ReturningDevice&) = delete;
  ReturningDevice& operator=(const ReturningDevice&) = delete;

  const std::string& portName() const { return path; }
  // Empty when the device is back; otherwise why it could not come back.
  std::string plugIn();
  void unplug();
  // The device behind the name now, or null while none is.
  DeviceSide* present() { return device.get(); }

 private:
  Return how;
  TempDir folder;
  std::string path;
  std::unique_ptr<DeviceSide> device;
};
