// The real viewer with its screen stream read from standard input on a second thread, the way a
// serial link's worker delivers bytes. Once the event loop has returned the feeder stops at its
// next look, so that the program ends promptly even while a test is still pouring bytes in.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "stream/screen_stream.h"
#include "viewer/process/stop_signals.h"
#include "viewer/program/viewer.h"

int main() {
  catchStopSignals();
  startViewer();
  std::atomic<bool> eventLoopDone{false};
  std::thread feeder([&eventLoopDone] {
    std::uint8_t buffer[4096];
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!eventLoopDone.load()) {
      if (poll(&input, 1, 20) <= 0) continue;
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) decodeByte(buffer[i]);
    }
  });
  const int status = runEventLoop();
  eventLoopDone.store(true);
  feeder.join();
  return status;
}
