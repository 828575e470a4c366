// How a port name finds its device where devices are not named COM1 to COM8: MORQA_COM<n> when
// set, otherwise the n-th serial port present (USB first, then by name, the kernel's console left
// out). Any other name is a device path, opened as given.
#pragma once

#include <string>
#include <vector>

struct LinkFailure;

struct SystemPort {
  std::string device;
  std::string description;
  bool usb = false;
};

// The ports in the order the keys take them, without the console's devices.
std::vector<SystemPort> inKeyOrder(std::vector<SystemPort> ports, const std::vector<std::string>& consoleDevices);

// The devices named by the text of /sys/class/tty/console/active ("tty0 ttyS0" gives /dev/tty0
// and /dev/ttyS0).
std::vector<std::string> consoleDevicesIn(const std::string& activeConsoles);

// The serial ports a tty class folder of sysfs shows (normally /sys/class/tty), in no order. Read
// from sysfs alone: listing never opens a device, the console included. Virtual terminals and
// pseudo-terminals (no device behind them) and UART slots with no chip (type 0) are left out.
std::vector<SystemPort> serialPortsIn(const std::string& ttyClassFolder);

// The serial ports present now, in key order.
std::vector<SystemPort> presentSerialPorts();

// The device `name` opens. False, with failure's reason and no device, for a key that finds none.
bool resolvePortName(const std::string& name, std::string& device, LinkFailure& failure);
