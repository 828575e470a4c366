#include "link/port_names_linux.h"

#include <libserialport.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "link/serial_link.h"

namespace {

constexpr int portKeyCount = 8;
const char* const consoleListFile = "/sys/class/tty/console/active";

std::string keyVariable(int n) { return "MORQA_COM" + std::to_string(n); }

// An empty variable counts as unset. The pointer belongs to the environment, so callers copy the
// text at once.
const char* chosenDevice(int n) {
  const char* device = std::getenv(keyVariable(n).c_str());
  return device != nullptr && *device != '\0' ? device : nullptr;
}

// Orders ttyUSB2 before ttyUSB10: the name without its trailing digits, then their value.
auto nameKey(const std::string& device) {
  // With nothing but digits, npos + 1 wraps to 0 and the prefix is empty.
  const std::size_t digits = device.find_last_not_of("0123456789") + 1;
  const std::string number = device.substr(digits);
  // Comparing length before text orders numbers without converting them, so no digit run can
  // overflow: "/dev/ttyUSB2" gives size 1 and sorts before "/dev/ttyUSB10" with size 2.
  return std::tuple(device.substr(0, digits), number.size(), number);
}

std::vector<std::string> activeConsoleDevices() {
  std::ifstream file(consoleListFile);
  return consoleDevicesIn(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

}  // namespace

std::vector<SystemPort> inKeyOrder(std::vector<SystemPort> ports, const std::vector<std::string>& consoleDevices) {
  // Removal shifts the numbering: with ttyS0 as console, ttyS1 and ttyUSB0 become the second and
  // first port.
  std::erase_if(ports, [&](const SystemPort& port) {
    return std::find(consoleDevices.begin(), consoleDevices.end(), port.device) != consoleDevices.end();
  });
  std::sort(ports.begin(), ports.end(), [](const SystemPort& a, const SystemPort& b) {
    if (a.usb != b.usb) {
      return a.usb;
    }
    return nameKey(a.device) < nameKey(b.device);
  });
  return ports;
}

std::vector<std::string> consoleDevicesIn(const std::string& activeConsoles) {
  std::vector<std::string> devices;
  std::istringstream names(activeConsoles);
  for (std::string name; names >> name;) {
    devices.push_back("/dev/" + name);
  }
  return devices;
}

std::vector<SystemPort> presentSerialPorts() {
  std::vector<SystemPort> ports;
  sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) {
    return ports;
  }
  for (sp_port** port = list; *port != nullptr; ++port) {
    const char* description = sp_get_port_description(*port);
    ports.push_back(SystemPort{sp_get_port_name(*port), description != nullptr ? description : "",
                               sp_get_port_transport(*port) == SP_TRANSPORT_USB});
  }
  sp_free_port_list(list);
  return inKeyOrder(std::move(ports), activeConsoleDevices());
}

int portKeyNumber(const std::string& name) {
  // The length check comes first, making name[3] safe and limiting the number to three digits, so
  // std::stoi cannot overflow.
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0' ||
      name.find_first_not_of("0123456789", 3) != std::string::npos) {
    return 0;
  }
  return std::stoi(name.substr(3));
}

bool resolvePortName(const std::string& name, std::string& device, LinkFailure& failure) {
  const int n = portKeyNumber(name);
  if (n == 0) {
    device = name;
    return true;
  }
  if (const char* chosen = chosenDevice(n)) {
    device = chosen;
    return true;
  }
  const std::vector<SystemPort> ports = presentSerialPorts();
  // Keys count from 1, the vector from 0: with two ports, COM2 takes ports[1] and COM3 fails.
  if (static_cast<std::size_t>(n) <= ports.size()) {
    device = ports[n - 1].device;
    return true;
  }
  device.clear();
  failure.device.clear();
  failure.systemError = 0;
  failure.reason = "no serial port found for this key (" + std::to_string(ports.size()) + " present; set " +
                   keyVariable(n) + " to choose a device)";
  return false;
}

std::vector<PortChoice> listPortChoices() {
  const std::vector<SystemPort> ports = presentSerialPorts();
  std::vector<PortChoice> choices;
  for (int n = 1; n <= portKeyCount; ++n) {
    const std::string key = "COM" + std::to_string(n);
    if (const char* chosen = chosenDevice(n)) {
      choices.push_back(PortChoice{key, chosen, "chosen by " + keyVariable(n)});
    } else if (static_cast<std::size_t>(n) <= ports.size()) {
      choices.push_back(PortChoice{key, ports[n - 1].device, ports[n - 1].description});
    }
  }
  return choices;
}
