#include <windows.h>

// After windows.h: defines the device class GUIDs devguid.h declares.
#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "link/win32/serial_comm_ports.h"

namespace {

std::vector<SerialCommValue> serialCommValues() {
  std::vector<SerialCommValue> values;
  HKEY key;
  // No key at all: the system has no serial port.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameSize = sizeof name;
    char data[256] = {};
    // One byte kept back: the data need not end in a NUL.
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG result =
        RegEnumValueA(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A name or data too long for any port this program opens is passed over, as is any other type.
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    values.push_back(SerialCommValue{std::string(name, nameSize), std::string(data, strnlen(data, dataSize))});
  }
  RegCloseKey(key);
  return values;
}

std::string inCapitals(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Device Manager's "Ports (COM & LPT)": each present device's port name, from its device key, and
// its friendly name.
FriendlyNames deviceManagerNames() {
  FriendlyNames names;
  const HDEVINFO devices = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) continue;
    char port[32] = {};
    DWORD portSize = sizeof port - 1;
    DWORD type = 0;
    const LONG found = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &portSize);
    RegCloseKey(key);
    if (found != ERROR_SUCCESS || type != REG_SZ) continue;
    char friendly[256] = {};
    if (SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(friendly), sizeof friendly - 1, nullptr) &&
        friendly[0] != '\0')
      names[inCapitals(port)] = friendly;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}

}  // namespace

std::vector<PortChoice> listPortChoices() { return portChoicesFrom(serialCommValues(), deviceManagerNames()); }
