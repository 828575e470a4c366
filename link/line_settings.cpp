#include "link/line_settings.h"

linkos::LineSettings lineSettingsFor(std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize) {
  linkos::LineSettings settings{};
  settings.BaudRate = static_cast<std::uint32_t>(baudRate);
  settings.fBinary = 1;
  // Only odd (1) and even (2) are known; any other value leaves parity off.
  if (parity == 1 || parity == 2) {
    settings.fParity = 1;
    settings.Parity = static_cast<std::uint8_t>(parity);
  }
  settings.XonLim = 2;
  settings.XoffLim = 4;
  settings.ByteSize = byteSize;
  settings.XonChar = 0x13;
  settings.XoffChar = 0x19;
  return settings;
}
