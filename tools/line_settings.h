// The device's line settings, as a terminal configuration.
#pragma once

#include <cstdint>

// Raw bytes (no echo, no line editing, no character translation, no flow control), `baud`
// (any rate: those without a B-constant through termios2), 8 data bits, no parity, 1 stop bit,
// receiver on, modem lines ignored. False with errno set when the line refuses them.
bool applyDeviceLineSettings(int fd, std::uint32_t baud);
