// What the fault tests share: counting what the process holds, and a device whose port name
// outlives its pseudo-terminals; with the link tests, waiting for a condition and a device that
// streams without pause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/link/device_side.h"
#include "tests/link/flood.h"
#include "tests/support/eventually.h"
#include "tools/support/temp_folder.h"
#include "tools/wire_frame.h"

// Entries of /proc/self/fd and /proc/self/task.
int openDescriptorCount();
int threadCount();

// A device that is unplugged and plugged in again under the same port name, as a USB adapter
// comes back under its stable name: each return is a new pseudo-terminal behind one path.
class ReturningDevice {
 public:
  ReturningDevice();
  ~ReturningDevice();
  ReturningDevice(const ReturningDevice&) = delete;
  ReturningDevice& operator=(const ReturningDevice&) = delete;

  const std::string& portName() const { return path; }
  // Empty when the device is back; otherwise why it could not come back.
  std::string plugIn();
  void unplug();
  DeviceSide* present() { return device.get(); }

 private:
  TempDir folder;
  std::string path;
  std::unique_ptr<DeviceSide> device;
};

// Colour codes (never the end byte 0xFF) that differ from pixel to pixel.
std::vector<std::uint8_t> codePattern(std::size_t size, std::uint32_t seed);
