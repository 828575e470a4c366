#include "link/win32/serial_comm_ports.h"

#include <algorithm>
#include <cctype>

namespace {

// Windows numbers COM ports from 1 to 256.
constexpr int highestPortNumber = 256;

// n for "COM<n>" in any letter case, written without leading zeros; 0 for anything else
// ("COM01", "COM0", "LPT1").
int numberOf(const std::string& portName) {
  if (portName.size() < 4 || portName.size() > 6 || portName[3] == '0') return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(portName[i])) != "COM"[i]) return 0;
  int number = 0;
  for (std::size_t i = 3; i < portName.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(portName[i]))) return 0;
    number = number * 10 + (portName[i] - '0');
  }
  return number <= highestPortNumber ? number : 0;
}

// "USB Serial Port (COM3)" -> "USB Serial Port": the listing names the port beside it already.
std::string withoutPortName(std::string name, const std::string& portName) {
  const std::string suffix = " (" + portName + ")";
  if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace

std::vector<PortChoice> portChoicesFrom(const std::vector<SerialCommValue>& values, const FriendlyNames& friendly) {
  std::vector<std::pair<int, const SerialCommValue*>> numbered;
  for (const SerialCommValue& value : values) {
    const int number = numberOf(value.portName);
    if (number == 0) continue;
    const bool listed =
        std::any_of(numbered.begin(), numbered.end(), [number](const auto& n) { return n.first == number; });
    if (!listed) numbered.emplace_back(number, &value);
  }
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PortChoice> choices;
  for (const auto& [number, value] : numbered) {
    const std::string portName = "COM" + std::to_string(number);
    const auto name = friendly.find(portName);
    choices.push_back(
        PortChoice{portName, name != friendly.end() ? withoutPortName(name->second, portName) : value->device, ""});
  }
  return choices;
}
