#include "viewer/port_listing.h"

#include <cstdio>

#include "link/serial_link.h"

void printPortChoices(std::uint32_t baudRate) {
  std::printf("ports open at %lu baud 8N1\n", static_cast<unsigned long>(baudRate));
  for (const PortChoice& choice : listPortChoices()) {
    // Port names are COM<n>, and n is the key that opens them.
    const char* key = choice.portName.c_str() + 3;
    if (choice.description.empty())
      std::printf("key %s: %s = %s\n", key, choice.portName.c_str(), choice.device.c_str());
    else
      std::printf("key %s: %s = %s (%s)\n", key, choice.portName.c_str(), choice.device.c_str(),
                  choice.description.c_str());
  }
  // Standard output may be a file or a pipe: the user must see the list before pressing a key.
  std::fflush(stdout);
}
