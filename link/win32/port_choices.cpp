#include <windows.h>

#include <cstring>

#include "link/win32/serial_comm_ports.h"

std::vector<PortChoice> listPortChoices() {
  std::vector<SerialCommValue> values;
  HKEY key;
  // No key at all: the system has no serial port.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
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
  return portChoicesFrom(values);
}
