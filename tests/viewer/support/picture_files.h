// The capture's files as the tests read them back: decoded by Pillow (support/decode_pictures.py)
// into the pictures a player shows, and the scratch folders the program writes them into.
#pragma once

#include "tools/support/temp_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DecodedFrame {
  int width = 0;
  int height = 0;
  int durationMs = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row-major
};

// Every frame of a GIF (one for a PNG), or nothing with `error` set when Pillow cannot read it.
std::optional<std::vector<DecodedFrame>> decodePictures(const std::string& path, std::string& error);

// The one frame of each PNG, in the order given, decoded by one run of Pillow.
std::optional<std::vector<DecodedFrame>> decodeEachPicture(const std::vector<std::string>& paths, std::string& error);

// Decodes until the file holds at least `frames` frames or the limit passes; how many it held last.
std::size_t waitForDecodedFrames(const std::string& path, std::size_t frames, int limitMs);

// The names in a folder, sorted; the program's temporary files included.
std::vector<std::string> namesIn(const std::string& folder);

// The lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string& text);

// Whether a line is a connection's statistics line ("COM1: 3 frames, 0 not whole, 1205 bytes ...").
bool isStatisticsLine(const std::string& line);

// The lines without those the port commands print at moments of their own, not in step with the
// capture's: the statistics line of a connection that ends, and the lines of a device that goes
// and is waited for, or comes back.
std::vector<std::string> captureLinesOf(const std::string& text);
