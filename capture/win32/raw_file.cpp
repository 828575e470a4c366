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
  return createFile(path, false, error);
}
