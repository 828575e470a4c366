// The link's line settings expressed as termios on a Linux terminal device. Each function answers
// false with errno set when the device refuses or cannot express what was asked.
#pragma once

#include "link/line_settings.h"

// Reads wait without time-out for their first byte and return what has arrived: VMIN 1, VTIME 0.
bool applyReadTimeouts(int fd);

// The modem-line step's one system call, ioctl(fd, TIOCMBIC or TIOCMBIS, lines); a test puts its
// own in to see what a device without modem lines (a pseudo-terminal) cannot show.
using ModemLineRequest = int (*)(int fd, unsigned long request, int* lines);
int requestModemLines(int fd, unsigned long request, int* lines);

// Raw mode with the speed, data bits, parity, stop bits, flow control and modem lines asked for.
// Leaves VMIN and VTIME as they are.
bool applyLineSettings(int fd, const linkos::LineSettings& settings, ModemLineRequest modemLines = requestModemLines);
