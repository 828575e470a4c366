#include "link/line_settings.h"

linkos::LineSettings lineSettingsFor(std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize) {
  linkos::LineSettings settings{};
  settings.baudRate = static_cast<std::uint32_t>(baudRate);
  settings.binary = true;
  // Only odd (1) and even (2) are known; any other value leaves parity off.
  if (parity == 1 || parity == 2) {
    settings.parityChecked = true;
    settings.parity = parity == 1 ? linkos::Parity::Odd : linkos::Parity::Even;
  }
  settings.xonLimit = 2;
  settings.xoffLimit = 4;
  settings.byteSize = byteSize;
  settings.xonChar = 0x13;
  settings.xoffChar = 0x19;
  return settings;
}
