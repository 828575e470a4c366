// The device's end of a serial cable, for the link's tests: a port the link opens by name, and what
// the device does on its own end (send, receive, pull the cable out). One implementation per
// system reaches the far end its own way.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DeviceSide {
 public:
  DeviceSide();
  ~DeviceSide();
  DeviceSide(const DeviceSide&) = delete;
  DeviceSide& operator=(const DeviceSide&) = delete;

  // Empty when the port is ready; otherwise why it could not be made.
  const std::string& problem() const { return failure; }
  // What SerialLink::open takes to reach this port.
  const std::string& portName() const { return name; }

  // Sends everything, waiting at most `patience` each time the line is full. False when the line
  // has gone or stayed full.
  bool send(const std::uint8_t* data, std::size_t size,
            std::chrono::milliseconds patience = std::chrono::seconds(10));
  bool send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return send(bytes.data(), bytes.size(), patience);
  }
  // Receives up to `size` bytes, giving up when none has come for `patience`.
  std::vector<std::uint8_t> receive(std::size_t size, std::chrono::milliseconds patience);
  // Pulls the cable out: the link's end of the port hangs up.
  void unplug();

  // The system's handle of the device's end (on Linux the pseudo-terminal's master descriptor).
  std::intptr_t native() const { return device; }

 private:
  std::intptr_t device = -1;
  std::string name;
  std::string failure;
};

// A port name that finds no device.
std::string absentPortName();
