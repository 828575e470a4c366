#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"
#include "capture/file_call_time.h"

namespace {

constexpr int mostNameTries = 10000;

std::string reasonFor(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

std::string pathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int createFile(const std::string& path, bool replace, std::string& error) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) error = reasonFor(path);
  return fd;
}

int createFirstFreeFile(const std::string& stem, const std::string& extension, std::string& chosen,
                        std::string& error) {
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    const int fd = open(chosen.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = reasonFor(chosen);
      return -1;
    }
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return -1;
}

bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size, std::string& error) {
  const FileCallTimer timed;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += written;
    offset += static_cast<std::uint64_t>(written);
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void truncateTo(int fd, std::uint64_t size) {
  [[maybe_unused]] const int ignored = ftruncate(fd, static_cast<off_t>(size));
}

bool closeFile(int fd, std::string& error) {
  if (close(fd) == 0) return true;
  error = std::strerror(errno);
  return false;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool makeFolder(const std::string& folder, std::string& error) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  if (mkdir(folder.c_str(), 0755) == 0) return true;
  error = reasonFor(folder);
  return false;
}

bool syncFolderFiles(const std::string& folder, std::string& error) {
  const FileCallTimer timed;
  const std::string where = folder.empty() ? "." : folder;
  const int fd = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // One call for the whole batch: the file system's dirty data, these files' among it.
  if (fd < 0 || syncfs(fd) != 0) {
    error = reasonFor(where);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

PendingFile::~PendingFile() {
  if (fd >= 0) close(fd);
  if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
}

bool PendingFile::create(const std::string& folder, std::string& error) {
  std::string path = pathIn(folder, ".morqa-XXXXXX.part");
  fd = mkostemps(path.data(), 5, O_CLOEXEC);
  if (fd < 0) {
    error = reasonFor(folder.empty() ? "." : folder);
    return false;
  }
  fchmod(fd, 0644);
  temporaryPath = path;
  return true;
}

bool PendingFile::publish(const std::string& stem, const std::string& extension, std::string& chosen,
                          std::string& error) {
  const FileCallTimer timed;
  if (fsync(fd) != 0 || close(fd) != 0) {
    error = reasonFor(temporaryPath);
    fd = -1;
    return false;
  }
  fd = -1;
  // A hard link is made only where no file is: unlike rename, it can never replace one.
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    if (link(temporaryPath.c_str(), chosen.c_str()) == 0) {
      unlink(temporaryPath.c_str());
      temporaryPath.clear();
      return true;
    }
    if (errno != EEXIST) {
      error = reasonFor(chosen);
      return false;
    }
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return false;
}

bool PendingFile::publishSyncedAs(const std::string& path, bool& taken, std::string& error) {
  const FileCallTimer timed;
  taken = false;
  if (fd >= 0 && close(fd) != 0) {
    error = reasonFor(temporaryPath);
    fd = -1;
    return false;
  }
  fd = -1;
  if (link(temporaryPath.c_str(), path.c_str()) == 0) {
    unlink(temporaryPath.c_str());
    temporaryPath.clear();
    return true;
  }
  taken = errno == EEXIST;
  error = reasonFor(path);
  return false;
}
