// What the capture's file calls do alike on every system, over the calls each system provides:
// the one policy for free names.
#include "capture/capture_file.h"

namespace {

// "stem, stem-2, ... stem-10000": past that the folder is taken to be full of our files.
constexpr int mostNameTries = 10000;

}  // namespace

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool PendingFile::write(const void* data, std::size_t size, std::string& error) {
  if (!writeAt(fd, length, data, size, error)) {
    error = (temporaryPath.empty() ? (folder.empty() ? "." : folder) : temporaryPath) + ": " + error;
    return false;
  }
  length += size;
  return true;
}

bool PendingFile::publishUnderFreeName(const std::string& stem, const std::string& extension, std::string& chosen,
                                       std::string& error) {
  if (!flush(error)) return false;
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    const Naming naming = tryName(chosen, false, error);
    if (naming == Naming::Done) return true;
    if (naming == Naming::Failed) return false;
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return false;
}

bool PendingFile::publishAs(const std::string& path, std::string& error) {
  if (!flush(error)) return false;
  switch (tryName(path, false, error)) {
    case Naming::Done:
      return true;
    case Naming::Taken:
      error = path + ": already exists";
      return false;
    case Naming::Failed:
      break;
  }
  return false;
}

bool PendingFile::publishReplacing(const std::string& path, std::string& error) {
  return flush(error) && tryName(path, true, error) == Naming::Done;
}
