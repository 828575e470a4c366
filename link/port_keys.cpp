#include "link/port_keys.h"

int portNumber(std::string_view name) {
  if (name.size() < 4 || name.size() > 6 || name.substr(0, 3) != "COM" || name[3] == '0' ||
      name.find_first_not_of("0123456789", 3) != std::string_view::npos)
    return 0;
  int n = 0;
  for (const char digit : name.substr(3)) n = n * 10 + (digit - '0');
  return n;
}

int portKeyOf(std::string_view name) {
  const int n = portNumber(name);
  return n <= portKeyCount ? n : 0;
}

std::string portKeyName(int key) { return "COM" + std::to_string(key); }
