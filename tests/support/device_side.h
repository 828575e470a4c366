// The device's end of a serial cable, for every test that plays a device: a port the program
// opens by name, and what the device does on its own end (send, receive, pull the cable out).
// One implementation per system reaches the far end its own way (linux/, win32/); what only one
// system can ask of it is in that folder's device_line.h.
//
//   DeviceSide device;                   // problem() says why not when no port could be made
//   link.open(device.portName(), ...);   // a name of this device's own, gone once it is unplugged
//   device.send(wireFrame(...));
//   device.unplug();                     // the program's end of the port hangs up
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DeviceSide {
 public:
  // How the line is set until the program sets its own: raw, so that nothing the device sends
  // before then is echoed or altered; or as the kernel makes a terminal, for the tests of what the
  // program sets. Under Wine the bridge's lines always start raw.
  enum class StartingLine { raw, asTheKernelMakesIt };

  explicit DeviceSide(StartingLine line = StartingLine::raw);
  ~DeviceSide();
  DeviceSide(const DeviceSide&) = delete;
  DeviceSide& operator=(const DeviceSide&) = delete;

  // Empty when the port is ready; otherwise why it could not be made.
  const std::string& problem() const { return failure; }
  // What the program opens to reach this port. On Linux a name of this device's own: a program
  // left waiting for it after the cable is out watches that name, never the pseudo-terminal's
  // number, which the next terminal anyone makes may take.
  const std::string& portName() const { return name; }

  // Sends everything, waiting at most `patience` each time the line is full. False when the line
  // has gone or stayed full.
  bool send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience = std::chrono::seconds(10));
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
  std::string folder;  // Linux: where the device's own name is; removed with it
};

// A port name that finds no device.
std::string absentPortName();

// What the line between the link and the device side carries and shows on this system. The
// shared tests take their amounts and the expectations that differ from here; each system's
// device side says why its values are what they are.
struct LineTraits {
  std::size_t longStreamBytes;  // a stream of some seconds
  std::size_t burstBytes;       // a burst that is still coming in when the test acts
  // Whether a second open of a port that is held fails; if not, why it cannot be shown.
  bool heldPortRefusesOpen;
  const char* whyHeldPortOpens;
  // The reason a link gives when the device's end hangs up under it.
  const char* unplugReason;
};
const LineTraits& lineTraits();
