#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"
#include "capture/raw_saver.h"

int createRawFile(const std::string& path, bool replace, std::string& error, bool& refused) {
  refused = true;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                        : nullptr;
    if (kind != nullptr) {
      error = path + " is " + kind + ", not a file";
      return -1;
    }
    if (!replace) {
      error = path + " already exists (give --force to replace it)";
      return -1;
    }
    // The name goes, not what it leads to: a link (symbolic or hard) is never written through.
    if (unlink(path.c_str()) != 0) {
      refused = false;
      error = path + ": " + std::strerror(errno);
      return -1;
    }
  }
  refused = false;
  // O_EXCL: only a file this call made is written, even if another appeared meanwhile.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

bool closeRawFile(int fd, std::string& error) {
  if (close(fd) == 0) return true;
  error = std::strerror(errno);
  return false;
}
