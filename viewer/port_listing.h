// The start-up listing that tells a user which device each port key opens.
#pragma once

#include <cstdint>

// One line on standard output per key that finds a device: the key, its port, the device, and the
// system's description of it where there is one.
// First, one line with the speed every port is opened at.
void printPortChoices(std::uint32_t baudRate);
