/*
 * Keeps one path in a temporary folder and points it, by symbolic link, at a fresh DeviceSide on
 * each plugIn, which first unplugs the previous one. The unplugged object stays until the next
 * plugIn replaces it.
 */
#include "tests/support/linux/returning_device.h"

#include <unistd.h>

#include <filesystem>

ReturningDevice::ReturningDevice(Return how) : how(how), folder("morqa-port"), path(folder / "port") {}

ReturningDevice::~ReturningDevice() {
  unplug();
  ::unlink(path.c_str());
}

std::string ReturningDevice::plugIn() {
  unplug();
  device = std::make_unique<DeviceSide>();
  if (!device->problem().empty()) return device->problem();
  std::error_code error;
  if (how == Return::renamed) {
    const std::string staged = folder / "staged";
    std::filesystem::create_symlink(device->portName(), staged, error);
    if (!error) std::filesystem::rename(staged, path, error);
  } else {
    // Removing a missing path is no error, so the first plugIn passes here too.
    std::filesystem::remove(path, error);
    if (!error) std::filesystem::create_symlink(device->portName(), path, error);
  }
  return error ? error.message() : "";
}

void ReturningDevice::unplug() {
  if (how == Return::renamed) ::unlink(path.c_str());
  if (device) device->unplug();
}
