// A device for the viewer's tests: the master of a pseudo-terminal whose slave the viewer opens by
// path (through MORQA_COM<n>). The test writes the device's screen stream to the master, watches
// whether the viewer holds the slave open, and pulls the cable out by closing the master.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyDevice {
 public:
  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // The path the viewer opens.
  const std::string& path() const { return slavePath; }

  // Writes everything, waiting at most `patience` whenever the line is full; false when it stays
  // full or the cable is out.
  bool send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience = std::chrono::seconds(10));

  // Whether anyone has the slave open: the master reports a hang-up while nobody does.
  bool waitUntilOpened(std::chrono::milliseconds limit);
  bool waitUntilHungUp(std::chrono::milliseconds limit);

  void unplug();

 private:
  bool waitForHangUpState(bool hungUp, std::chrono::milliseconds limit);

  int master = -1;
  std::string slavePath;
};
