#include "link/linux/port_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "link/port_keys.h"
#include "link/port_types.h"

namespace {

const char* const consoleListFile = "/sys/class/tty/console/active";
const char* const ttyClassFolder = "/sys/class/tty";

std::string keyVariable(int n) { return "MORQA_COM" + std::to_string(n); }

const char* chosenDevice(int n) {
  const char* device = std::getenv(keyVariable(n).c_str());
  return device != nullptr && *device != '\0' ? device : nullptr;
}

// Orders ttyUSB2 before ttyUSB10: the name without its trailing digits, then their value.
auto nameKey(const std::string& device) {
  const std::size_t digits = device.find_last_not_of("0123456789") + 1;
  const std::string number = device.substr(digits);
  return std::tuple(device.substr(0, digits), number.size(), number);
}

std::string firstLineOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// "FTDI FT232R USB UART" from the USB device above the port's interface, or empty when the port
// is not on USB.
bool usbDescription(const std::filesystem::path& portDevice, std::string& description) {
  for (std::filesystem::path folder = portDevice; folder.has_relative_path(); folder = folder.parent_path()) {
    if (!std::filesystem::exists(folder / "idVendor")) {
      continue;
    }
    const std::string maker = firstLineOf(folder / "manufacturer");
    const std::string product = firstLineOf(folder / "product");
    description = maker.empty() || product.empty() ? maker + product : maker + " " + product;
    return true;
  }
  return false;
}

std::vector<std::string> activeConsoleDevices() {
  std::ifstream file(consoleListFile);
  return consoleDevicesIn(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

}  // namespace

std::vector<SystemPort> inKeyOrder(std::vector<SystemPort> ports, const std::vector<std::string>& consoleDevices) {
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

std::vector<SystemPort> serialPortsIn(const std::string& ttyClassFolder) {
  namespace fs = std::filesystem;
  std::vector<SystemPort> ports;
  std::error_code error;
  for (const fs::directory_entry& tty : fs::directory_iterator(ttyClassFolder, error)) {
    std::error_code noDevice;
    const fs::path device = fs::canonical(tty.path() / "device", noDevice);
    if (noDevice) {
      continue;
    }
    const fs::path uartType = tty.path() / "type";
    if (fs::exists(uartType) && firstLineOf(uartType) == "0") {
      continue;
    }
    SystemPort port;
    port.device = "/dev/" + tty.path().filename().string();
    port.usb = usbDescription(device, port.description);
    ports.push_back(port);
  }
  return ports;
}

std::vector<SystemPort> presentSerialPorts() {
  return inKeyOrder(serialPortsIn(ttyClassFolder), activeConsoleDevices());
}

bool resolvePortName(const std::string& name, std::string& device, LinkFailure& failure) {
  const int n = portNumber(name);
  if (n == 0) {
    device = name;
    return true;
  }
  if (const char* chosen = chosenDevice(n)) {
    device = chosen;
    return true;
  }
  const std::vector<SystemPort> ports = presentSerialPorts();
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
    const std::string key = portKeyName(n);
    if (const char* chosen = chosenDevice(n)) {
      std::error_code unknown;
      choices.push_back(
          PortChoice{key, chosen, "chosen by " + keyVariable(n), std::filesystem::exists(chosen, unknown)});
    } else if (static_cast<std::size_t>(n) <= ports.size()) {
      choices.push_back(PortChoice{key, ports[n - 1].device, ports[n - 1].description});
    }
  }
  return choices;
}
