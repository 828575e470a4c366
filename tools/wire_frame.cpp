#include "tools/wire_frame.h"

std::vector<std::uint8_t> encodeFrame(const WireFrame& frame) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + frame.codes.size() + 1);
  bytes.push_back(static_cast<std::uint8_t>(frame.width >> 8));
  bytes.push_back(static_cast<std::uint8_t>(frame.width & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(frame.height >> 8));
  bytes.push_back(static_cast<std::uint8_t>(frame.height & 0xFF));
  for (std::uint8_t code : frame.codes) bytes.push_back(code == kEndOfFrame ? 0x00 : code);
  bytes.push_back(kEndOfFrame);
  return bytes;
}
