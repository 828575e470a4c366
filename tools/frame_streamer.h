// Plays encoded frames onto the device's line, one after another.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/device_line.h"
#include "tools/stop_signals.h"

struct StreamPlan {
  std::vector<std::vector<std::uint8_t>> frames;  // each already in the wire format
  bool loop = true;
  std::optional<std::uint64_t> frameLimit;
  bool paced = true;
  std::uint32_t baudRate = 115200;  // the pace: 10 bits a byte on an 8N1 line
};

struct StreamOutcome {
  std::uint64_t framesSent = 0;
  std::string error;  // empty unless the line failed
};

// Runs until the plan is done (then waits for the reader to take the last bytes), a stop
// signal arrives, or the line fails. While a pseudo-terminal has no reader nothing is sent;
// a frame cut off by a reader leaving is sent again whole to the next one. Comings and
// goings are told on `log`.
// Until a pseudo-terminal has a reader that stayed (a port always has one); false when stopped
// first. Told on `log`.
bool awaitReader(DeviceLine& line, StopSignals& signals, std::ostream& log);

StreamOutcome streamFrames(DeviceLine& line, const StreamPlan& plan, StopSignals& signals, std::ostream& log);
