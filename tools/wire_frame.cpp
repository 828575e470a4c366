/*
 * Builds a frame's wire bytes, then blanks stray end markers among its codes.
 */
#include "tools/wire_frame.h"

#include <algorithm>

std::vector<std::uint8_t> encodeFrame(const WireFrame& frame) {
  std::vector<std::uint8_t> bytes = wireFrame(frame.width, frame.height, frame.codes);
  // The 4 header bytes and the last byte are skipped, so a width of 255 keeps its 0xFF.
  std::replace(bytes.begin() + 4, bytes.end() - 1, endOfFrame, std::uint8_t{0x00});
  return bytes;
}
