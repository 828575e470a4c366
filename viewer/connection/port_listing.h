// The start-up listing that tells a user which device each port key opens.
#pragma once

#include <cstdint>
#include <vector>

#include "link/port_types.h"

// First one line with the speed every port is opened at, then one line on standard output per key
// that finds a device: the key, its port, the device (on Windows, Device Manager's name for it),
// and the system's description of it where there is one. Windows ports above COM8 follow, each
// with the --port COM<n> that opens it; with none, one line on what to do. Returns the choices it
// listed.
std::vector<PortChoice> printPortChoices(std::uint32_t baudRate);
