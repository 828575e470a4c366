// A serial port as Windows lists it, made and taken away by the tests: a device of the Ports
// class with Device Manager's friendly name and its port name (SetupAPI), and optionally the
// port's value in HARDWARE\DEVICEMAP\SERIALCOMM, where a driver puts it. Windows only.
#pragma once

#include <string>

// The new device's instance id ("ROOT\PORTS\0000"), or empty when it could not be made (the
// reason on standard error). `kernelDevice` ("\Device\VCP0") may be null: no SERIALCOMM value.
std::string addPortDevice(const char* port, const char* friendly, const char* kernelDevice);

bool removePortDevice(const char* instanceId, const char* kernelDevice);
