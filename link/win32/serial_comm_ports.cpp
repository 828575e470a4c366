#include "link/win32/serial_comm_ports.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int portKeyCount = 8;

// 1..8 for "COM1".."COM8" in any letter case, 0 for anything else ("COM10", "COM01", "LPT1").
int keyOf(const std::string& portName) {
  if (portName.size() != 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(portName[i])) != "COM"[i]) return 0;
  const char digit = portName[3];
  return digit >= '1' && digit <= '0' + portKeyCount ? digit - '0' : 0;
}

}  // namespace

std::vector<PortChoice> portChoicesFrom(const std::vector<SerialCommValue>& values) {
  std::vector<PortChoice> choices;
  for (int key = 1; key <= portKeyCount; ++key) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [key](const SerialCommValue& value) { return keyOf(value.portName) == key; });
    if (found != values.end()) choices.push_back(PortChoice{"COM" + std::to_string(key), found->device, ""});
  }
  return choices;
}
