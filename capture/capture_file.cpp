// What the capture's file calls do alike on every system, over the calls each system provides.
#include "capture/capture_file.h"

bool PendingFile::write(const void* data, std::size_t size, std::string& error) {
  if (writeAt(fd, 0, data, size, error)) return true;
  error = temporaryPath + ": " + error;
  return false;
}
