// What only the Windows tests under Wine ask of the device side.
#pragma once

#include <map>
#include <string>

#include "tests/support/device_side.h"

// The line settings as the device side sees them, read from its pseudo-terminal by the device
// bridge: ispeed, ospeed, databits, and 0/1 for parenb, parodd, cstopb, crtscts, clocal, cread,
// ixon, ixoff, ixany, icrnl, istrip, inpck, opost, icanon, echo, isig, iexten; then vmin, vtime,
// and ptyparity: 1 when this kernel's pseudo-terminals keep parity at all.
// Empty when the bridge cannot be asked; an "error" entry when the pseudo-terminal cannot be read.
std::map<std::string, long> deviceLineSettings(const DeviceSide& side);
