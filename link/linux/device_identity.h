// Linux's side of a device's identity, with the sysfs root a parameter so that a small fake tree
// can stand in for the machine's.
#pragma once

#include <string>

#include "link/device_identity.h"

// The identity of `name`, reading the device's attributes below `sysfsRoot` (normally /sys),
// where dev/char/MAJOR:MINOR leads to the device of each character node.
DeviceIdentity identifyDeviceIn(const std::string& name, const std::string& sysfsRoot);

// Why a node that stands for another device at each open is no port; empty for any other.
std::string multiplexerReason(unsigned major, unsigned minor);
