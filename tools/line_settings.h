// The device's line settings, as a terminal configuration.
#pragma once

// Raw bytes (no echo, no line editing, no character translation, no flow control), 115200
// baud, 8 data bits, no parity, 1 stop bit, receiver on, modem lines ignored. False with
// errno set when the line refuses them.
bool applyDeviceLineSettings(int fd);
