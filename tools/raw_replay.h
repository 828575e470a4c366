// morqa-sim --replay: a raw line file's bytes sent to the line again, each record when it is due
// by its recorded offset from the file's start (or as fast as the line takes them). The ends of
// connections in the file send nothing; their time passes all the same.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/device_line.h"
#include "tools/stop_signals.h"

// What is wrong with the file, and where, or empty when it is a good raw line file; its baud rate.
std::string checkReplayFile(const std::string& path, std::uint32_t& baudRate);

struct ReplayOutcome {
  std::uint64_t bytesSent = 0;
  std::string error;  // empty unless the line failed or the reader left before the end
};

ReplayOutcome replayFile(DeviceLine& line, const std::string& path, bool paced, StopSignals& signals,
                         std::ostream& log);
