// Line speeds that termios has no B-constant for. termios2 (TCSETS2 with BOTHER) carries the rate
// as a plain number of baud; its header cannot be included beside <termios.h>, so this file is
// the only one that speaks it.
#pragma once

#include <cstdint>

// Sets both directions to `baud`; false with errno set when the driver refuses.
bool setAnySpeed(int fd, std::uint32_t baud);

// The output speed the driver holds now, in baud; false with errno set when it cannot be read.
bool readAnySpeed(int fd, std::uint32_t& baud);
