// The link's line settings expressed as termios on a Linux terminal device. Each function answers
// false with errno set when the device refuses or cannot express what was asked.
#pragma once

#include "link/platform.h"

// Reads wait for each byte, without time-out: VMIN 1, VTIME 0.
bool applyReadTimeouts(int fd);

// Raw mode with the speed, data bits, parity, stop bits, flow control and modem lines asked for.
// Leaves VMIN and VTIME as they are.
bool applyLineSettings(int fd, const linkos::LineSettings& settings);
