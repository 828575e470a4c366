// A serial port as Windows lists it, made and taken away for the window tests
// (port_device_entries.h):
//   port_device_entry add COMn "FRIENDLY NAME" [KERNEL_DEVICE]   prints the device's instance id
//   port_device_entry remove INSTANCE_ID [KERNEL_DEVICE]
#include <cstdio>
#include <string>

#include "tests/link/port_device_entries.h"

int main(int argc, char* argv[]) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "add" && (argc == 4 || argc == 5)) {
    const std::string id = addPortDevice(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (!id.empty()) std::printf("%s\n", id.c_str());
    return id.empty() ? 1 : 0;
  }
  if (command == "remove" && (argc == 3 || argc == 4))
    return removePortDevice(argv[2], argc == 4 ? argv[3] : nullptr) ? 0 : 1;
  std::fprintf(
      stderr,
      "usage: port_device_entry add COMn \"FRIENDLY NAME\" [KERNEL_DEVICE] | remove INSTANCE_ID [KERNEL_DEVICE]\n");
  return 2;
}
