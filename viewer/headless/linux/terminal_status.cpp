#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "viewer/headless/terminal_status.h"

namespace {

constexpr char clearLine[] = "\r\033[K";

std::mutex lineLock;
bool active = false;
bool shown = false;
FILE* originalOutput = nullptr;
FILE* originalError = nullptr;
// The descriptors the stand-in streams write to, their cookies.
int outputDescriptor = STDOUT_FILENO;
int errorDescriptor = STDERR_FILENO;

void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Under lineLock.
void clearIfShown() {
  if (shown) writeAll(STDERR_FILENO, clearLine, sizeof clearLine - 1);
  shown = false;
}

// The write function of the streams that stand in for standard output and error: the cookie
// points to the descriptor.
ssize_t writeClearingFirst(void* cookie, const char* bytes, std::size_t size) {
  std::lock_guard guard(lineLock);
  clearIfShown();
  writeAll(*static_cast<const int*>(cookie), bytes, size);
  return static_cast<ssize_t>(size);
}

FILE* clearingStream(int& fd) {
  const cookie_io_functions_t functions{nullptr, writeClearingFirst, nullptr, nullptr};
  FILE* stream = fopencookie(&fd, "w", functions);
  // Whole lines reach the terminal, as they did from the streams replaced.
  if (stream) setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  return stream;
}

}  // namespace

bool startTerminalStatus() {
  if (!isatty(STDERR_FILENO)) return false;
  std::fflush(stdout);
  std::fflush(stderr);
  FILE* error = clearingStream(errorDescriptor);
  FILE* output = isatty(STDOUT_FILENO) ? clearingStream(outputDescriptor) : nullptr;
  if (!error || (isatty(STDOUT_FILENO) && !output)) {
    if (error) std::fclose(error);
    if (output) std::fclose(output);
    return false;
  }
  originalError = stderr;
  stderr = error;
  if (output) {
    originalOutput = stdout;
    stdout = output;
  }
  active = true;
  return true;
}

void showTerminalStatus(const std::string& text) {
  if (!active) return;
  winsize size{};
  std::size_t width = 80;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width = size.ws_col;
  // One column short of the width: a line that fills it would move the cursor to the next.
  const std::string line = clearLine + text.substr(0, width - 1);
  std::lock_guard guard(lineLock);
  writeAll(STDERR_FILENO, line.data(), line.size());
  shown = true;
}

void endTerminalStatus() {
  if (!active) return;
  std::fflush(stdout);
  std::fflush(stderr);
  {
    std::lock_guard guard(lineLock);
    clearIfShown();
  }
  // Every thread that prints has ended or is past its last line by now.
  std::fclose(stderr);
  stderr = originalError;
  if (originalOutput) {
    std::fclose(stdout);
    stdout = originalOutput;
    originalOutput = nullptr;
  }
  active = false;
}
