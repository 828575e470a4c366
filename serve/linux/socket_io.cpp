/*
 * Linux calls behind the server's sockets: poll() waits for one direction on one socket, then
 * recv() or send() moves what it can, and an error becomes wouldBlock or socketFailed, so callers
 * need not look at errno.
 */
#include "serve/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

int descriptor(NativeSocket sock) { return static_cast<int>(sock); }

// Reads errno, so it must come straight after the failed call. An interrupted call counts as
// wouldBlock: nothing was moved and it can be tried again.
std::ptrdiff_t failure() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? wouldBlock : socketFailed;
}

}  // namespace

Readiness waitUntilReady(NativeSocket sock, WaitFor what, std::chrono::milliseconds wait) {
  // A negative `wait` would make poll() wait without end.
  pollfd waiting{descriptor(sock), static_cast<short>(what == WaitFor::reading ? POLLIN : POLLOUT), 0};
  const int ready = poll(&waiting, 1, static_cast<int>(wait.count()));
  if (ready == 0 || (ready < 0 && errno == EINTR)) return Readiness::notYet;
  // An error or hang-up is ready too: the read or write that follows tells which.
  return ready > 0 ? Readiness::ready : Readiness::failed;
}

std::ptrdiff_t receiveSome(NativeSocket sock, char* into, std::size_t most) {
  const ssize_t got = recv(descriptor(sock), into, most, 0);
  return got >= 0 ? got : failure();
}

std::ptrdiff_t sendSome(NativeSocket sock, const char* from, std::size_t bytes) {
  const ssize_t sent = send(descriptor(sock), from, bytes, MSG_NOSIGNAL);
  return sent >= 0 ? sent : failure();
}

void endSending(NativeSocket sock) { shutdown(descriptor(sock), SHUT_WR); }

void closeSocket(NativeSocket sock) { close(descriptor(sock)); }
