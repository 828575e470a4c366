// The port keys: the digit keys 1 to portKeyCount open the ports named COM1 to COM<portKeyCount>,
// whatever device each name finds on this system. Ports numbered above the keys (Windows has them)
// are opened by --port COM<n>. The one place that says which names are keys.
#pragma once

#include <string>
#include <string_view>

inline constexpr int portKeyCount = 8;

// n for a port name "COM<n>" (n from 1 to 999, no leading zero), 0 for any other name.
int portNumber(std::string_view name);

// The key (1 to portKeyCount) that opens the port `name`, or 0 when no key does.
int portKeyOf(std::string_view name);

// "COM<key>".
std::string portKeyName(int key);
