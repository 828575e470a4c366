// Owns one file descriptor and closes it exactly once.
#pragma once

#include <unistd.h>

#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : descriptor(fd) {}
  // The source is left at -1, so its destructor closes nothing.
  UniqueFd(UniqueFd&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      // The descriptor held so far is closed first; the self check above keeps that from being the
      // one wanted.
      reset();
      descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return descriptor; }
  bool valid() const { return descriptor >= 0; }
  void reset() {
    if (descriptor >= 0) ::close(descriptor);
    // A second reset() must not close a number the system has since reused.
    descriptor = -1;
  }

 private:
  int descriptor = -1;
};
