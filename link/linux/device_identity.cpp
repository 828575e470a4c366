/*
 * Works out what a name leads to: its links are followed to a node, which is then classed by
 * device number, sysfs folders and file system. identifyDeviceIn runs the steps in that order. The
 * kind starts as Absent and changes only once a node is found, so a failure on the way still
 * returns the names gathered so far. The device node itself is never opened.
 */
#include "link/linux/device_identity.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr int mostLinksOnTheWay = 40;  // as the kernel's own limit
constexpr unsigned firstPtySlaveMajor = 136;
constexpr unsigned lastPtySlaveMajor = 143;
constexpr long devptsMagic = 0x1cd1;

// The reason must not be empty, since an empty answer from multiplexerReason means the node is not
// in the table.
struct Multiplexer {
  unsigned major;
  unsigned minor;
  const char* reason;
};

constexpr Multiplexer multiplexers[] = {
    {5, 0, "stands for the terminal of whoever opens it, not a serial port"},
    {5, 1, "stands for the system's console, not a serial port"},
    {5, 2,
     "makes a new pseudo-terminal at each open, not a serial port: give the pseudo-terminal's own name "
     "(/dev/pts/N)"},
    {4, 0, "stands for the virtual terminal on show, not a serial port"},
};

// A missing or unreadable file gives an empty string, which usbIdentity relies on for attributes
// an adapter may lack.
std::string firstLineOf(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

LinkStamp stampOf(const struct stat& link) {
  // The change time tells a new link from an old one whose inode number was used again; 5 s and 20
  // ns become 5000000020.
  return LinkStamp{static_cast<std::uint64_t>(link.st_dev), static_cast<std::uint64_t>(link.st_ino),
                   static_cast<std::int64_t>(link.st_ctim.tv_sec) * 1000000000 + link.st_ctim.tv_nsec};
}

// Follows the links from `name` to the node, noting each name and the last link; false when a
// name on the way is missing (identity.device then holds it) or the links go round.
bool followLinks(const std::string& name, DeviceIdentity& identity) {
  std::error_code error;
  fs::path current = fs::absolute(name, error).lexically_normal();
  // Looks at up to 41 names: 40 links and the node they end in.
  for (int hops = 0; hops <= mostLinksOnTheWay; ++hops) {
    identity.names.push_back(current.string());
    identity.device = current.string();
    struct stat entry {};
    if (lstat(current.c_str(), &entry) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) return true;
    identity.lastLink = current.string();
    identity.lastLinkStamp = stampOf(entry);
    const fs::path target = fs::read_symlink(current, error);
    if (error) return false;
    // A relative target counts from the link's own folder: ../../ttyUSB0 in /dev/serial/by-id
    // becomes /dev/ttyUSB0.
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  return false;
}

// A USB adapter's identity from the folders above its node's sysfs device: the interface has
// bInterfaceNumber, the USB device above it idVendor. An adapter without a serial number is known
// by the USB port it is plugged into instead.
bool usbIdentity(const fs::path& sysfsRoot, unsigned major, unsigned minor, DeviceIdentity& identity) {
  std::error_code error;
  const fs::path node = sysfsRoot / "dev" / "char" / (std::to_string(major) + ":" + std::to_string(minor));
  // Resolved as the folders below are, or the comparison that ends the walk could miss the root.
  const fs::path root = fs::canonical(sysfsRoot, error);
  if (error) return false;
  std::string interface;
  // A node that sysfs does not know sets the error, and the loop ends before its first step.
  for (fs::path folder = fs::canonical(node, error); !error && folder != root && folder.has_relative_path();
       folder = folder.parent_path()) {
    if (interface.empty() && fs::exists(folder / "bInterfaceNumber"))
      interface = firstLineOf(folder / "bInterfaceNumber");
    // The nearest folder with idVendor is taken; hubs further up have one too, so the walk must
    // return here.
    if (!fs::exists(folder / "idVendor")) continue;
    const std::string vendor = firstLineOf(folder / "idVendor");
    const std::string product = firstLineOf(folder / "idProduct");
    const std::string serial = firstLineOf(folder / "serial");
    // Without a serial number, an adapter in folder 1-2 is "port 1-2", and plugged in elsewhere it
    // counts as another device.
    const std::string where = serial.empty() ? "port " + folder.filename().string() : "serial " + serial;
    identity.identity = "usb " + vendor + ":" + product + " " + where + " interface " + interface;
    const std::string maker = firstLineOf(folder / "manufacturer");
    const std::string name = firstLineOf(folder / "product");
    std::string words = maker.empty() || name.empty() ? maker + name : maker + " " + name;
    if (words.empty()) words = "a USB device";
    identity.description = words + " (" + vendor + ":" + product + ", " + where + ", interface " + interface + ")";
    return true;
  }
  return false;
}

bool onDevpts(const std::string& node) {
  struct statfs fileSystem {};
  return statfs(node.c_str(), &fileSystem) == 0 && fileSystem.f_type == devptsMagic;
}

}  // namespace

std::string multiplexerReason(unsigned major, unsigned minor) {
  for (const Multiplexer& multiplexer : multiplexers)
    if (multiplexer.major == major && multiplexer.minor == minor) return multiplexer.reason;
  return "";
}

DeviceIdentity identifyDeviceIn(const std::string& name, const std::string& sysfsRoot) {
  DeviceIdentity identity;
  struct stat node {};
  if (!followLinks(name, identity) || stat(identity.device.c_str(), &node) != 0) return identity;
  identity.kind = DeviceIdentity::Kind::Port;
  if (!S_ISCHR(node.st_mode)) return identity;
  const unsigned major = ::major(node.st_rdev);
  const unsigned minor = ::minor(node.st_rdev);
  // Multiplexers are tested first because /dev/pts/ptmx (5:2) lies on devpts and would otherwise
  // pass for a pseudo-terminal.
  if (!multiplexerReason(major, minor).empty())
    identity.kind = DeviceIdentity::Kind::Multiplexer;
  else if (usbIdentity(sysfsRoot, major, minor, identity))
    identity.kind = DeviceIdentity::Kind::Identified;
  else if ((major >= firstPtySlaveMajor && major <= lastPtySlaveMajor) || onDevpts(identity.device))
    identity.kind = DeviceIdentity::Kind::PseudoTerminal;
  return identity;
}

DeviceIdentity identifyDevice(const std::string& name) { return identifyDeviceIn(name, "/sys"); }
