// What a port name leads to now, told apart well enough that a device coming back can be known
// from another one that took its name. The name's links are followed to the device node; the
// last link on the way is remembered as that very link (a link made anew is another one, even
// with the same text). A USB adapter is known by its vendor, product, serial number and
// interface; a pseudo-terminal by nothing of its own, since its number goes to the next terminal
// anyone makes; a built-in port by its path. Nodes that stand for another device at each open
// (/dev/ptmx, /dev/tty) are no port at all. One implementation per system
// (linux/device_identity.cpp, win32/device_identity.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which link object a link is: made anew (as `ln -sfn` and udev do, by a rename into place), it is
// another one.
struct LinkStamp {
  std::uint64_t fileSystem = 0;
  std::uint64_t inode = 0;
  std::int64_t changedNs = 0;

  bool operator==(const LinkStamp&) const = default;
};

struct DeviceIdentity {
  enum class Kind {
    Absent,          // nothing under the name (a link to nothing included)
    Port,            // a port that says nothing of itself: known by its path
    Identified,      // a device that says who it is (a USB adapter; on Windows its device instance)
    PseudoTerminal,  // known by nothing of its own
    Multiplexer,     // a node that opens another device each time, never a port
  };
  Kind kind = Kind::Absent;
  // The node the name resolves to, links followed (for Absent, the name that is missing).
  std::string device;
  // For Identified: who the device is, compared whole, and how a user would know it.
  std::string identity;
  std::string description;
  // The last link on the way to the node (empty when the name is the node itself).
  std::string lastLink;
  LinkStamp lastLinkStamp;
  // Every name on the way: the name given, each link's target, the node.
  std::vector<std::string> names;
};

DeviceIdentity identifyDevice(const std::string& name);

// The words for what is at a name, for the line that says what is there instead: "FTDI FT232R
// USB UART (0403:6001, serial A50285BI, interface 00)", "a pseudo-terminal (/dev/pts/3)".
std::string describeIdentity(const DeviceIdentity& identity);
