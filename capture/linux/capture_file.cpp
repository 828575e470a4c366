#include "capture/capture_file.h"

#include "capture/file_call_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string reasonFor(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string orCurrent(const std::string& folder) { return folder.empty() ? "." : folder; }

// Filesystems without unnamed files answer O_TMPFILE with one of these.
bool noUnnamedFiles(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL; }

int openUnnamed(const std::string& folder) {
  return open(orCurrent(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
}

// Gives the unnamed file `fd` the name `path`, only where nothing is (EEXIST otherwise). Through
// /proc any user may; the descriptor alone works only with CAP_DAC_READ_SEARCH.
int linkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return -1;
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

}  // namespace

std::string pathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string systemPath(const std::string& path) { return path; }

bool samePathName(const std::string& a, const std::string& b) { return a == b; }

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

bool fileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string notAFileReason(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISFIFO(info.st_mode)) return "is a named pipe";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device";
  if (S_ISSOCK(info.st_mode)) return "is a socket";
  return "";
}

bool makeFolder(const std::string& folder, std::string& error) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    error = folder + ": not a folder";
    return false;
  }
  if (mkdir(folder.c_str(), 0755) == 0) return true;
  // A missing parent is made first (a new account has no Pictures folder); another program that
  // made the folder meanwhile made it for us.
  const std::string parent = folderOf(folder);
  if (errno == ENOENT && !parent.empty() && parent != folder) {
    if (!makeFolder(parent, error)) return false;
    if (mkdir(folder.c_str(), 0755) == 0) return true;
  }
  if (errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  error = reasonFor(folder);
  return false;
}

bool folderTakesFiles(const std::string& folder, std::string& error) {
  const int fd = openUnnamed(folder);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  if (noUnnamedFiles(errno) && access(orCurrent(folder).c_str(), W_OK | X_OK) == 0) return true;
  error = reasonFor(orCurrent(folder));
  return false;
}

const bool folderSyncFlushesFiles = true;

bool syncFolderFiles(const std::string& folder, std::string& error) {
  const FileCallTimer timed;
  const int fd = open(orCurrent(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // One call for the whole batch: the file system's dirty data, these files' among it.
  if (fd < 0 || syncfs(fd) != 0) {
    error = reasonFor(orCurrent(folder));
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

PendingFile::~PendingFile() {
  if (fd >= 0) ::close(fd);
  if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
}

bool PendingFile::create(const std::string& inFolder, std::string& error) {
  folder = inFolder;
  fd = openUnnamed(folder);
  if (fd >= 0) return true;
  if (!noUnnamedFiles(errno)) {
    error = reasonFor(orCurrent(folder));
    return false;
  }
  // A named file, then, that a kill can leave behind.
  std::string path = pathIn(folder, ".morqa-XXXXXX.part");
  fd = mkostemps(path.data(), 5, O_CLOEXEC);
  if (fd < 0) {
    error = reasonFor(orCurrent(folder));
    return false;
  }
  fchmod(fd, 0644);
  temporaryPath = path;
  return true;
}

bool PendingFile::flush(std::string& error) {
  const FileCallTimer timed;
  if (fsync(fd) == 0) return true;
  error = reasonFor(temporaryPath.empty() ? orCurrent(folder) : temporaryPath);
  return false;
}

PendingFile::Naming PendingFile::tryName(const std::string& path, bool replace, std::string& error) {
  if (temporaryPath.empty() && !published) {
    if (!replace) {
      if (linkUnnamed(fd, path) == 0) {
        published = true;
        name = path;
        return Naming::Done;
      }
      if (errno == EEXIST) return Naming::Taken;
      error = reasonFor(path);
      return Naming::Failed;
    }
    // A move is what replaces a name, and only a named file moves: a name of our own first.
    for (unsigned n = 0;; ++n) {
      char name[48];
      std::snprintf(name, sizeof name, ".morqa-%d-%u.part", static_cast<int>(getpid()), n);
      const std::string beside = pathIn(folderOf(path), name);
      if (linkUnnamed(fd, beside) == 0) {
        temporaryPath = beside;
        break;
      }
      if (errno != EEXIST || n > 1000) {
        error = reasonFor(orCurrent(folderOf(path)));
        return Naming::Failed;
      }
    }
  }
  // A hard link is made only where no file is: unlike rename, it can never replace one.
  if (replace ? rename(temporaryPath.c_str(), path.c_str()) == 0 : link(temporaryPath.c_str(), path.c_str()) == 0) {
    if (!replace) unlink(temporaryPath.c_str());
    temporaryPath.clear();
    published = true;
    name = path;
    return Naming::Done;
  }
  if (!replace && errno == EEXIST) return Naming::Taken;
  error = reasonFor(path);
  return Naming::Failed;
}

bool PendingFile::close(std::string& error) {
  const int closing = fd;
  fd = -1;
  if (closing >= 0 && ::close(closing) != 0) {
    error = reasonFor(published ? name : orCurrent(folder));
    return false;
  }
  return true;
}
