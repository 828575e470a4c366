// What the simulator will play, from its options: scenes built, pictures loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim_options.h"

struct PlayList {
  std::vector<std::vector<std::uint8_t>> frames;  // in the wire format, in playing order
  std::string error;                              // "PATH: why" for a picture that cannot be used
};

PlayList buildPlayList(const SimOptions& options);
