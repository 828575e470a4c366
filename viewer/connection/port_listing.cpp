/*
 * Prints the line speed and the ports found, then returns that same list, so the caller's choices
 * match what the user read.
 */
#include "viewer/connection/port_listing.h"

#include <cstdio>
#include <string>

#include "link/port_keys.h"
#include "link/serial_link.h"
#include "text/user_message.h"
#include "viewer/connection/port_advice.h"

std::vector<PortChoice> printPortChoices(std::uint32_t baudRate) {
  // The cast makes the argument fit %lu whatever type std::uint32_t is.
  printLine(stdout, "ports open at %lu baud 8N1\n", static_cast<unsigned long>(baudRate));
  std::vector<PortChoice> choices = listPortChoices();
  for (const PortChoice& choice : choices) {
    // Zero means no key opens the port: key 3 prints "key 3", while 0 with COM12 prints "--port
    // COM12".
    const int key = portKeyOf(choice.portName);
    const std::string opener = key != 0 ? "key " + std::to_string(key) : "--port " + choice.portName;
    if (choice.description.empty())
      printLine(stdout, "%s: %s = %s\n", opener.c_str(), choice.portName.c_str(), choice.device.c_str());
    else
      printLine(stdout, "%s: %s = %s (%s)\n", opener.c_str(), choice.portName.c_str(), choice.device.c_str(),
                choice.description.c_str());
  }
  if (choices.empty()) printLine(stdout, "%s\n", noPortAdvice());
  // Standard output may be a file or a pipe: the user must see the list before pressing a key.
  std::fflush(stdout);
  return choices;
}
