/*
 * Turns image files into pixel arrays by running a Python decoder as a child process and parsing
 * the binary file it writes, and sorts printed text into lines. Both decoding entry points make a
 * scratch folder, build the argument list and hand it to decodeWith; the folder must outlive that
 * call because the output lies in it. The polling function repeats the single-file decode until
 * enough frames appear. The text helpers build on one line splitter and one pattern.
 */
#include "picture_files.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"

namespace {

// Least significant byte first: 40 01 00 00 gives 0x140, 320. The caller checks that four bytes
// exist. The cast to uint8_t keeps a byte of 0x80 or more from sign-extending over the higher
// ones.
std::int32_t int32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

}  // namespace

namespace {

std::optional<std::vector<DecodedFrame>> decodeWith(const std::vector<std::string>& arguments, const std::string& out,
                                                    std::string& error) {
  ChildProcess decoder("/usr/bin/python3", {}, arguments);
  const auto status = decoder.waitForExit(std::chrono::seconds(120));
  // An empty status differs from 0 too, so a child still running after 120 seconds also lands here
  // and gets its own message.
  if (status != 0) {
    error = status ? decoder.standardError() : "the decoder did not finish";
    return std::nullopt;
  }
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<DecodedFrame> frames;
  // Each frame is width, height and duration, 32 bits apiece, then three bytes a pixel. An empty
  // output gives an empty list, not an error.
  for (std::size_t at = 0; at + 12 <= bytes.size();) {
    DecodedFrame frame{int32At(bytes, at), int32At(bytes, at + 4), int32At(bytes, at + 8), {}};
    at += 12;
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    // A 2 x 2 frame needs 12 colour bytes after its 12-byte header, so an output of 20 bytes fails
    // here before any pixel is read.
    if (at + count * 3 > bytes.size()) {
      error = "the decoder's output is cut short";
      return std::nullopt;
    }
    frame.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i, at += 3)
      frame.pixels[i] = static_cast<std::uint8_t>(bytes[at]) << 16 | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                        static_cast<std::uint8_t>(bytes[at + 2]);
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace

std::optional<std::vector<DecodedFrame>> decodePictures(const std::string& path, std::string& error) {
  const TempDir scratch;
  const std::string out = scratch / "frames";
  return decodeWith({MORQA_DECODE_PICTURES_PATH, path, out}, out, error);
}

std::optional<std::vector<DecodedFrame>> decodeEachPicture(const std::vector<std::string>& paths, std::string& error) {
  const TempDir scratch;
  const std::string out = scratch / "frames";
  std::vector<std::string> arguments = {MORQA_DECODE_PICTURES_PATH, "--many", out};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  auto frames = decodeWith(arguments, out, error);
  // The frames come back in one flat list, so pairing them with the paths by index needs equal
  // counts.
  if (frames && frames->size() != paths.size()) {
    error = std::to_string(paths.size()) + " files held " + std::to_string(frames->size()) + " frames";
    return std::nullopt;
  }
  return frames;
}

std::size_t waitForDecodedFrames(const std::string& path, std::size_t frames, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::size_t seen = 0;
  for (;;) {
    std::string error;
    // A failed decode keeps the count of the last good one and drops the error.
    if (const auto decoded = decodePictures(path, error)) seen = decoded->size();
    // Tested after the decode, so even a limit of 0 gets one attempt.
    if (seen >= frames || std::chrono::steady_clock::now() >= deadline) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename());
  // The directory iterator gives entries in no set order.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool isStatisticsLine(const std::string& line) {
  static const std::regex statistics(R"(^\S+: [0-9]+ frames?, [0-9]+ not whole, [0-9]+ bytes.*)");
  return std::regex_match(line, statistics);
}

std::vector<std::string> captureLinesOf(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  std::erase_if(lines, [](const std::string& line) {
    return isStatisticsLine(line) || line.ends_with("; waiting for it to come back") ||
           line.ends_with(": back, connected");
  });
  return lines;
}
