// A device for the viewer's tests: the shared pseudo-terminal (tools/support), whose slave the viewer opens by
// path (through MORQA_COM<n>), a name of its own that is gone once the cable is out. The test writes the device's
// screen stream to the master, watches whether the viewer holds the slave open, and pulls the cable out by closing the
// master.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/support/pseudo_terminal.h"
#include "tools/support/temp_folder.h"

class PtyDevice {
 public:
  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // The path the viewer opens.
  const std::string& path() const { return slavePath; }
  // The terminal itself, for what must see a terminal and not a link (Wine's port check).
  const std::string& terminalPath() const { return terminal.slavePath(); }

  // Writes everything, waiting at most `patience` whenever the line is full; false when it stays
  // full or the cable is out.
  bool send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience = std::chrono::seconds(10));

  // Whether anyone has the slave open: the master reports a hang-up while nobody does.
  bool waitUntilOpened(std::chrono::milliseconds limit);
  bool waitUntilHungUp(std::chrono::milliseconds limit);

  void unplug();

  // The line settings, which the two ends of a pseudo-terminal share: what the viewer asked for
  // once it has the port open. Nothing once the device is unplugged or the settings cannot be read.
  std::optional<termios> line() const;
  bool setLine(const termios& settings);

 private:
  PseudoTerminal terminal;
  TempDir folder;
  std::string slavePath;
};
