#include "viewer/port_listing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/serial_link.h"

namespace {

constexpr int highestPortKey = 8;

}  // namespace

void printPortChoices() {
  for (const PortChoice& choice : listPortChoices()) {
    // Port names are COM<n>: n is the key that opens them, and a port above the keys' opens with
    // --port COM<n>.
    const char* number = choice.portName.c_str() + 3;
    const std::string opener =
        std::atoi(number) <= highestPortKey ? std::string("key ") + number : std::string("--port ") + choice.portName;
    if (choice.description.empty())
      std::printf("%s: %s = %s\n", opener.c_str(), choice.portName.c_str(), choice.device.c_str());
    else
      std::printf("%s: %s = %s (%s)\n", opener.c_str(), choice.portName.c_str(), choice.device.c_str(),
                  choice.description.c_str());
  }
  // Standard output may be a file or a pipe: the user must see the list before pressing a key.
  std::fflush(stdout);
}
