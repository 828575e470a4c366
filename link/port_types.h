// What the link and each system's platform layer both speak of: why opening a port failed, and
// which device each port key opens. Both sides include this header; neither needs the other's.
#pragma once

#include <string>
#include <vector>

// Why the last open failed, for the one line a user reads: the device a port name resolved to
// (empty when none), the system's error number (0 when there is none) and a sentence saying what
// happened, with the fix where there is a common one.
struct LinkFailure {
  std::string device;
  int systemError = 0;
  std::string reason;
};

// What each port key opens, for the start-up listing: the key's name (COM1..COM8), the device it
// resolves to now, and a description where the system has one. Keys that resolve to no device are
// left out, but for a device chosen by name (MORQA_COM<n> on Linux), which is listed with
// `present` saying whether anything is there now.
struct PortChoice {
  std::string portName;
  std::string device;
  std::string description;
  bool present = true;

  bool operator==(const PortChoice&) const = default;
};
// Defined by the platform layer of the system this was built for.
std::vector<PortChoice> listPortChoices();
