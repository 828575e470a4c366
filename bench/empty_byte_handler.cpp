// A byte handler that does nothing, in a file of its own so that calling it stays a real call: the
// least a byte delivered by one call per byte can cost.
#include <cstdint>

std::uint8_t lastIgnoredByte;

void ignoreByte(std::uint8_t b) { lastIgnoredByte = b; }
