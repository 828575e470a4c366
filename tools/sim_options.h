// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scenes.h"

enum class OutputKind { OwnPty, Port };

struct PlayItem {
  std::optional<Scene> scene;  // a built-in scene, or else
  std::string imagePath;       // a picture file
};

struct SimOptions {
  bool showHelp = false;
  OutputKind output = OutputKind::OwnPty;
  std::string portPath;
  std::vector<PlayItem> items;  // in the order given; empty means every scene
  bool paced = true;
  bool once = false;
  std::optional<std::uint64_t> frameLimit;
  std::uint32_t baudRate = 115200;  // the line's speed, and the pace without --fast
  bool baudGiven = false;
  std::string replayPath;  // a raw line file sent in place of frames
};

inline constexpr std::uint64_t maxFrameLimit = 1'000'000'000;
inline constexpr std::uint32_t maxBaudRate = 12'000'000;

// Either options or a one-line reason the arguments are wrong. `args` leaves out the
// program's name.
struct ParseResult {
  std::optional<SimOptions> options;
  std::string error;
};

ParseResult parseArguments(std::span<const std::string_view> args);

std::string_view helpText();
