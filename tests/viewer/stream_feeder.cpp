// The real viewer with its screen stream read from standard input on a second thread, the way a
// serial link's worker delivers bytes. Standard input must reach its end before the program can
// finish: the feeding thread is joined after the event loop returns.
#include <unistd.h>

#include <thread>

#include "stream/screen_stream.h"
#include "viewer/viewer.h"

int main() {
  startViewer();
  std::thread feeder([] {
    std::uint8_t buffer[4096];
    ssize_t got;
    while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
      for (ssize_t i = 0; i < got; ++i) decodeByte(buffer[i]);
  });
  const int status = runEventLoop();
  feeder.join();
  return status;
}
