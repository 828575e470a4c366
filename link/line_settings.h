// The fixed line settings the link asks every port for, built from what open() was given.
#pragma once

#include <cstdint>

#include "link/platform.h"

linkos::LineSettings lineSettingsFor(std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize);
