// What only the Linux tests ask of the device side, through the pseudo-terminal's master: whether
// the program holds the port, and the line settings, which the two ends share.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/device_side.h"
#include "tests/support/line_speed.h"

// Whether anyone has the port open: the master reports a hang-up while nobody does.
bool waitUntilOpened(const DeviceSide& device, std::chrono::milliseconds limit);
bool waitUntilHungUp(const DeviceSide& device, std::chrono::milliseconds limit);

// What the program asked for once it has the port open. Nothing once the device is unplugged or
// the settings cannot be read.
std::optional<termios> lineOf(const DeviceSide& device);
bool setLineOf(DeviceSide& device, const termios& settings);
// The line's speed in baud as termios2 reads it, which also gives rates without a B-constant.
std::optional<LineSpeed> speedOf(const DeviceSide& device);

// The pseudo-terminal itself, for what must see a terminal and not a link (Wine's port check).
std::string terminalPathOf(const DeviceSide& device);
