// Loaded into the real program (LD_PRELOAD) to put a symbolic link under MORQA_PLANT_NAME, to
// MORQA_PLANT_TARGET, the moment the program opens that name to create a file: another program's
// name planted between the program's check and its open, at the one moment a real race can only
// hit now and then. Every other open goes through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenCall = int (*)(const char*, int, ...);

int openThrough(const char* which, const char* path, int flags, int mode) {
  const char* name = std::getenv("MORQA_PLANT_NAME");
  const char* target = std::getenv("MORQA_PLANT_TARGET");
  if (name != nullptr && target != nullptr && (flags & O_CREAT) != 0 && std::strcmp(path, name) == 0) [[maybe_unused]]
    const int planted = symlink(target, name);
  const auto real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, which));
  return real(path, flags, mode);
}

}  // namespace

// The mode follows the flags only when a file may be made.
extern "C" int open(const char* path, int flags, ...) {
  int mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, int);
    va_end(args);
  }
  return openThrough("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  int mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, int);
    va_end(args);
  }
  return openThrough("open64", path, flags, mode);
}
