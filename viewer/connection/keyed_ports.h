// Which device each digit key opens in this run, and the lines that tell the window's user so.
// Each key opens its own port (COM<n>, link/port_keys.h) but one: a device given by --port PATH
// that no key finds takes, for the whole run, the first key that finds nothing at start, so that
// it can be opened again from the window after it has gone. A port that comes later under that
// key's own name is not listed: the key opens the device it was given. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "link/port_types.h"

// Gives `name` a key unless it is a port key's name or a key in `listed` finds it already; the key
// given, or 0 when none was (every key finds a device).
int givePortKeyTo(const std::string& name, const std::vector<PortChoice>& listed);

// "COM<key>", or the device path the key was given to.
std::string nameOpenedByKey(int key);

// The key that opens `name` ("COM<n>" or a device path) in this run, 0 when none does.
int keyOpening(const std::string& name);

// One line per port present and for the device given a key: "1 COM1 /dev/ttyUSB0 FTDI FT232R USB
// UART", "2 /dev/ttyACM0 (--port)", "--port COM9 COM9 USB Serial Port"; empty when there is none.
std::vector<std::string> keyedPortLines(const std::vector<PortChoice>& listed);
