// How Windows' own lists of serial ports become the start-up listing. The system keeps every port
// present in the registry key HARDWARE\DEVICEMAP\SERIALCOMM: one value per port, named after the
// kernel device ("\Device\Serial0", "\Device\VCP0" for a USB adapter) with the port's COM name as
// its data. Device Manager shows the same ports by their friendly names ("USB Serial Port
// (COM3)"), which SetupAPI gives. win32/port_choices.cpp reads both; this puts them together.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "link/serial_link.h"

struct SerialCommValue {
  std::string device;    // the value's name
  std::string portName;  // its data
};

// Friendly names by COM name in capitals ("COM3" -> "USB Serial Port (COM3)").
using FriendlyNames = std::map<std::string, std::string>;

// Every COM port (COM1 to COM256, in any letter case), each once (a second value for the same port
// is left out), in number order: first those a key opens (COM1..COM8), then those only
// --port COMn opens. A port is named as Device Manager names it, without the "(COMn)" it ends
// in, where SetupAPI knows it, and by its kernel device where not. Every other name is left out.
std::vector<PortChoice> portChoicesFrom(const std::vector<SerialCommValue>& values, const FriendlyNames& friendly = {});
