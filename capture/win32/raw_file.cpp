#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/capture_file.h"
#include "capture/raw_saver.h"

int createRawFile(const std::string& path, bool replace, std::string& error, bool& refused) {
  refused = true;
  struct _stat64 info;
  if (_stat64(path.c_str(), &info) == 0) {
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
      error = path + " is " + ((info.st_mode & _S_IFMT) == _S_IFDIR ? "a folder" : "a device") + ", not a file";
      return -1;
    }
    if (!replace) {
      error = path + " already exists (give --force to replace it)";
      return -1;
    }
    // The name goes: the file is never written through it.
    if (std::remove(path.c_str()) != 0) {
      refused = false;
      error = path + ": " + std::strerror(errno);
      return -1;
    }
  }
  refused = false;
  // _O_EXCL: only a file this call made is written, even if another appeared meanwhile.
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

bool closeRawFile(int fd, std::string& error) {
  if (_close(fd) == 0) return true;
  error = std::strerror(errno);
  return false;
}
