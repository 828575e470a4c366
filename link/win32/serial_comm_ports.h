// How Windows' own list of serial ports becomes the start-up listing. The system keeps it in the
// registry key HARDWARE\DEVICEMAP\SERIALCOMM: one value per port present, named after the kernel
// device ("\Device\Serial0", "\Device\VCP0" for a USB adapter) with the port's COM name as its
// data. win32/port_choices.cpp reads the key; this turns its values into the keys' choices.
#pragma once

#include <string>
#include <vector>

#include "link/serial_link.h"

struct SerialCommValue {
  std::string device;    // the value's name
  std::string portName;  // its data
};

// The ports that a key opens (COM1..COM8, in any letter case), in key order, one per port: a
// second value for the same port is left out. Every other port is left out too.
std::vector<PortChoice> portChoicesFrom(const std::vector<SerialCommValue>& values);
