/*
 * Keeps the one key given to a device path and answers from it which name a key opens, which key
 * opens a name, and what to list. givePortKeyTo clears the earlier choice first, so it must run
 * before the others can know of the device.
 */
#include "viewer/connection/keyed_ports.h"

#include <algorithm>

#include "link/port_keys.h"

namespace {

int givenKey = 0;
std::string givenName;

bool isThere(const PortChoice& choice) { return choice.present; }

}  // namespace

int givePortKeyTo(const std::string& name, const std::vector<PortChoice>& listed) {
  givenKey = 0;
  givenName.clear();
  if (portNumber(name) != 0) return 0;
  // A device already present under a port key's name needs no second key.
  for (const PortChoice& choice : listed)
    if (isThere(choice) && choice.device == name && portKeyOf(choice.portName) != 0) return 0;
  for (int key = 1; key <= portKeyCount; ++key) {
    const bool found = std::any_of(listed.begin(), listed.end(), [key](const PortChoice& choice) {
      return isThere(choice) && portKeyOf(choice.portName) == key;
    });
    if (!found) {
      givenKey = key;
      givenName = name;
      return key;
    }
  }
  return 0;
}

std::string nameOpenedByKey(int key) { return key == givenKey ? givenName : portKeyName(key); }

int keyOpening(const std::string& name) {
  // Without the test for 0, an empty name would match the empty givenName.
  if (givenKey != 0 && name == givenName) return givenKey;
  const int key = portKeyOf(name);
  // With key 2 given away, "COM2" yields 0, since that key now opens another device.
  return key != givenKey ? key : 0;
}

std::vector<std::string> keyedPortLines(const std::vector<PortChoice>& listed) {
  std::vector<std::string> lines;
  bool givenListed = false;
  const auto listGiven = [&] {
    lines.push_back(std::to_string(givenKey) + " " + givenName + " (--port)");
    givenListed = true;
  };
  for (const PortChoice& choice : listed) {
    if (!isThere(choice)) continue;
    const int key = portKeyOf(choice.portName);
    // Puts the given device in key order, provided `listed` is in that order: given key 2 comes
    // before COM3.
    if (givenKey != 0 && !givenListed && (key == 0 || key > givenKey)) listGiven();
    if (key != 0 && key == givenKey) continue;
    // A port above the keys' (Windows lists them) opens with --port COM<n>.
    std::string line =
        (key != 0 ? std::to_string(key) : "--port " + choice.portName) + " " + choice.portName + " " + choice.device;
    if (!choice.description.empty()) line += " " + choice.description;
    lines.push_back(line);
  }
  if (givenKey != 0 && !givenListed) listGiven();
  return lines;
}
