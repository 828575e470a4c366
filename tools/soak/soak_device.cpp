// The device end for the soak run: a pseudo-terminal behind a stable path (the path given),
// streaming whole full-screen frames as fast as the line takes them while a reader has it open.
// SIGUSR1 pulls the cable: the pseudo-terminal goes and a new one takes the path. SIGTERM or
// SIGINT ends it with one line of figures on standard output.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "stream/code_picture.h"
#include "tools/wire_frame.h"

namespace {
// The reader sets its line up right after opening it; bytes that came first would be taken by a
// line still in its cooked mode.
constexpr int readerSettleMs = 250;

std::vector<std::uint8_t> frameOf(int seed) {
  std::vector<std::uint8_t> codes;
  codes.reserve(std::size_t{canvasWidth} * canvasHeight);
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x)
      codes.push_back(static_cast<std::uint8_t>(0x0A + (x / 32 + y / 24 + seed) % 5 + 16 * ((x / 20 + seed) % 16)));
  return wireFrame(canvasWidth, canvasHeight, codes);
}

struct Figures {
  std::uint64_t framesSent = 0;
  std::uint64_t readers = 0;
  std::uint64_t readersLeft = 0;
  std::uint64_t hangUps = 0;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "morqa-soak-device: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// A new pseudo-terminal behind `path`; returns its controlling end.
int plugIn(const std::string& path) {
  int controller = -1;
  int farEnd = -1;
  char name[PATH_MAX] = {};
  if (openpty(&controller, &farEnd, name, nullptr, nullptr) != 0) fail("openpty");
  // Nothing of ours keeps the far end open, so a hang-up on this end means no reader.
  ::close(farEnd);
  if (fcntl(controller, F_SETFL, fcntl(controller, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");
  const std::string staged = path + ".staged";
  std::filesystem::remove(staged);
  std::filesystem::create_symlink(name, staged);
  std::filesystem::rename(staged, path);
  return controller;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morqa-soak-device PATH\n");
    return 2;
  }
  const std::string path = argv[1];
  sigset_t handled;
  sigemptyset(&handled);
  sigaddset(&handled, SIGUSR1);
  sigaddset(&handled, SIGTERM);
  sigaddset(&handled, SIGINT);
  if (sigprocmask(SIG_BLOCK, &handled, nullptr) != 0) fail("sigprocmask");
  const int signals = signalfd(-1, &handled, SFD_CLOEXEC);
  if (signals < 0) fail("signalfd");

  const std::vector<std::uint8_t> frames[] = {frameOf(0), frameOf(1), frameOf(2)};
  Figures figures;
  int controller = plugIn(path);
  bool reading = false;  // a reader has the far end open and has had time to set it up
  std::size_t next = 0;
  std::size_t offset = 0;  // into frames[next]; a frame cut off by a reader leaving starts over

  for (bool done = false; !done;) {
    pollfd entries[] = {{signals, POLLIN, 0}, {controller, static_cast<short>(reading ? POLLOUT : 0), 0}};
    const int ready = poll(entries, 2, reading ? -1 : 20);
    if (ready < 0 && errno != EINTR) fail("poll");
    if (entries[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGUSR1) {
          ::close(controller);
          ++figures.hangUps;
          controller = plugIn(path);
          reading = false;
          offset = 0;
        } else {
          done = true;
        }
      }
      continue;
    }
    if (reading && entries[1].revents == 0) continue;
    const bool hungUp = (entries[1].revents & POLLHUP) != 0;
    if (!reading) {
      pollfd probe{controller, POLLOUT, 0};
      poll(&probe, 1, 0);
      if (probe.revents & POLLHUP) continue;  // nobody there yet
      usleep(readerSettleMs * 1000);
      tcflush(controller, TCIOFLUSH);
      ++figures.readers;
      reading = true;
      continue;
    }
    if (!hungUp && (entries[1].revents & POLLOUT)) {
      const std::vector<std::uint8_t>& frame = frames[next];
      const ssize_t written = ::write(controller, frame.data() + offset, frame.size() - offset);
      if (written > 0) {
        offset += static_cast<std::size_t>(written);
        if (offset == frame.size()) {
          ++figures.framesSent;
          next = (next + 1) % std::size(frames);
          offset = 0;
        }
        continue;
      }
      if (written < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (written < 0 && errno != EIO) fail("write");
    }
    // The reader closed its end: what it left unread must not reach the next one mid-frame.
    tcflush(controller, TCIOFLUSH);
    ++figures.readersLeft;
    reading = false;
    offset = 0;
  }
  std::printf("frames sent %llu, readers %llu, readers left %llu, device hang-ups %llu\n",
              static_cast<unsigned long long>(figures.framesSent), static_cast<unsigned long long>(figures.readers),
              static_cast<unsigned long long>(figures.readersLeft), static_cast<unsigned long long>(figures.hangUps));
  std::filesystem::remove(path);
  return 0;
}
