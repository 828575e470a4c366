// What the fault tests share: waiting for a condition, counting what the process holds, a device
// that streams without pause, and one whose port name outlives its pseudo-terminals.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/link/device_side.h"
#include "tests/support/eventually.h"
#include "tests/support/wire_frame.h"

// Entries of /proc/self/fd and /proc/self/task.
int openDescriptorCount();
int threadCount();

// The device sends one pattern over and over, as fast as the line takes it, whether anyone reads
// or not, until it is destroyed.
class Flood {
 public:
  explicit Flood(DeviceSide& device);
  ~Flood();
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

 private:
  std::atomic<bool> done{false};
  std::thread sender;
};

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
  std::string directory;
  std::string path;
  std::unique_ptr<DeviceSide> device;
};

// Colour codes (never the end byte 0xFF) that differ from pixel to pixel.
std::vector<std::uint8_t> codePattern(std::size_t size, std::uint32_t seed);
