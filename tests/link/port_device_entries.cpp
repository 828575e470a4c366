/*
 * Registers a serial port device in the Ports class through SetupAPI and removes it again, with an
 * optional value under SERIALCOMM. Adding runs as a chain in which `done` drops to false at the
 * first failure: later steps are skipped, while the device set and any opened key are still
 * closed. The instance id it returns is what removal uses to find the device.
 */
#include "tests/link/port_device_entries.h"

#include <windows.h>

// After windows.h: defines the device class GUIDs devguid.h declares.
#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char serialComm[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Returns false so that `call || failed(...)` both reports the failure and yields the result.
bool failed(const char* what) {
  std::fprintf(stderr, "port_device_entry: %s failed: error %lu\n", what, GetLastError());
  return false;
}

// REG_SZ data counts its terminating null: "COM5" is stored as 5 bytes.
bool setString(HKEY key, const char* name, const char* value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

}  // namespace

std::string addPortDevice(const char* port, const char* friendly, const char* kernelDevice) {
  const HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
  if (set == INVALID_HANDLE_VALUE) {
    failed("SetupDiCreateDeviceInfoList");
    return "";
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  // DICD_GENERATE_ID makes Windows build a unique instance id from "Ports" rather than take the
  // name as the id.
  bool done =
      SetupDiCreateDeviceInfoA(set, "Ports", &GUID_DEVCLASS_PORTS, friendly, nullptr, DICD_GENERATE_ID, &device) ||
      failed("SetupDiCreateDeviceInfo");
  done = done &&
         (SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, reinterpret_cast<const BYTE*>(friendly),
                                            static_cast<DWORD>(std::strlen(friendly) + 1)) ||
          failed("SetupDiSetDeviceRegistryProperty"));
  done = done &&
         (SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr) || failed("SetupDiRegisterDeviceInfo"));
  if (done) {
    // Needs the device registered first: its hardware key, which DIREG_DEV selects, cannot be
    // created for one that exists only in the set.
    const HKEY key = SetupDiCreateDevRegKeyA(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    done = key != INVALID_HANDLE_VALUE || failed("SetupDiCreateDevRegKey");
    if (done) {
      done = setString(key, "PortName", port) || failed("writing PortName");
      RegCloseKey(key);
    }
  }
  char id[256] = {};  // a device instance id is at most 200 characters
  done = done &&
         (SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof id, nullptr) || failed("SetupDiGetDeviceInstanceId"));
  SetupDiDestroyDeviceInfoList(set);
  if (done && kernelDevice) {
    HKEY key;
    // The value is named after the kernel device and holds the port name. If the key has to be
    // created, it is volatile and gone after a restart.
    done = RegCreateKeyExA(HKEY_LOCAL_MACHINE, serialComm, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr,
                           &key, nullptr) == ERROR_SUCCESS ||
           failed("opening SERIALCOMM");
    if (done) {
      done = setString(key, kernelDevice, port) || failed("writing SERIALCOMM");
      RegCloseKey(key);
    }
  }
  return done ? std::string(id) : std::string();
}

bool removePortDevice(const char* id, const char* kernelDevice) {
  const HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
  if (set == INVALID_HANDLE_VALUE) return failed("SetupDiCreateDeviceInfoList");
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  bool done = (SetupDiOpenDeviceInfoA(set, id, nullptr, 0, &device) || failed("SetupDiOpenDeviceInfo")) &&
              (SetupDiRemoveDevice(set, &device) || failed("SetupDiRemoveDevice"));
  SetupDiDestroyDeviceInfoList(set);
  if (kernelDevice) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, serialComm, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      // The deletion stands before `&& done`, so it is tried even when removing the device failed.
      done = (RegDeleteValueA(key, kernelDevice) == ERROR_SUCCESS || failed("removing from SERIALCOMM")) && done;
      RegCloseKey(key);
    }
  }
  return done;
}
