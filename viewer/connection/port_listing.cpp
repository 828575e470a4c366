#include "viewer/connection/port_listing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/serial_link.h"
#include "viewer/connection/port_advice.h"

namespace {

constexpr int highestPortKey = 8;

}  // namespace

std::vector<PortChoice> printPortChoices(std::uint32_t baudRate) {
  std::printf("ports open at %lu baud 8N1\n", static_cast<unsigned long>(baudRate));
  std::vector<PortChoice> choices = listPortChoices();
  for (const PortChoice& choice : choices) {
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
  if (choices.empty()) std::printf("%s\n", noPortAdvice());
  // Standard output may be a file or a pipe: the user must see the list before pressing a key.
  std::fflush(stdout);
  return choices;
}
