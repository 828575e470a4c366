// What the fault tests share: counting what the process holds, and a device whose port name
// outlives its pseudo-terminals (tests/support); with the link tests, waiting for a condition and a device that
// streams without pause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/link/flood.h"
#include "tests/support/device_side.h"
#include "tests/support/eventually.h"
#include "tests/support/linux/returning_device.h"
#include "tools/support/temp_folder.h"
#include "tools/wire_frame.h"

// Entries of /proc/self/fd and /proc/self/task.
int openDescriptorCount();
int threadCount();

// Colour codes (never the end byte 0xFF) that differ from pixel to pixel.
std::vector<std::uint8_t> codePattern(std::size_t size, std::uint32_t seed);
