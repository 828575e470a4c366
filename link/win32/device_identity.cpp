// Windows: a port is known by its device instance ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"),
// which SetupAPI gives for the device of the Ports class whose PortName is the port's name; where
// the system tells none (a port with no driver of that class, Wine), by its name alone. Windows
// names no multiplexers or pseudo-terminals among its ports.
#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

#include <cstring>

#include "link/device_identity.h"

namespace {

// GUID_DEVCLASS_PORTS, the class of serial and parallel ports.
const GUID portsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// "COM3" for "\\.\COM3" as for "COM3".
std::string bareName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name; }

bool namesPort(HDEVINFO devices, SP_DEVINFO_DATA& device, const std::string& port) {
  HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return false;
  char value[64] = {};
  DWORD size = sizeof value - 1;  // the data need not end in a NUL
  DWORD type = 0;
  const bool named =
      RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ && _stricmp(value, port.c_str()) == 0;
  RegCloseKey(key);
  return named;
}

}  // namespace

DeviceIdentity identifyDevice(const std::string& name) {
  DeviceIdentity identity;
  identity.kind = DeviceIdentity::Kind::Port;
  identity.device = name;
  identity.names = {name};
  HDEVINFO devices = SetupDiGetClassDevsA(&portsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return identity;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  const std::string port = bareName(name);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    char instance[512] = {};
    if (!namesPort(devices, device, port) ||
        !SetupDiGetDeviceInstanceIdA(devices, &device, instance, sizeof instance, nullptr))
      continue;
    identity.kind = DeviceIdentity::Kind::Identified;
    identity.identity = instance;
    char friendly[256] = {};
    identity.description =
        SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(friendly), sizeof friendly - 1, nullptr)
            ? std::string(friendly) + " (" + instance + ")"
            : std::string(instance);
    break;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return identity;
}
