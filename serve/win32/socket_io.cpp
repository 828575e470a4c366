/*
 * Wraps Winsock's non-blocking reads and writes so that each gives a byte count, wouldBlock or
 * socketFailed; waitUntilReady waits for the moment to try again.
 */
#include "serve/socket_io.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace {

SOCKET handle(NativeSocket sock) { return static_cast<SOCKET>(sock); }

// Call it straight after the failed call: another Winsock call may replace the thread's last
// error.
std::ptrdiff_t failure() { return WSAGetLastError() == WSAEWOULDBLOCK ? wouldBlock : socketFailed; }

// Winsock takes lengths as int, so a larger buffer is only partly handled and the caller goes on
// from the count returned.
int mostAtOnce(std::size_t bytes) { return static_cast<int>(std::min<std::size_t>(bytes, INT_MAX)); }

}  // namespace

Readiness waitUntilReady(NativeSocket sock, WaitFor what, std::chrono::milliseconds wait) {
  // A wait of 0 only polls; a negative one has no time limit.
  WSAPOLLFD waiting{handle(sock), static_cast<SHORT>(what == WaitFor::reading ? POLLRDNORM : POLLWRNORM), 0};
  const int ready = WSAPoll(&waiting, 1, static_cast<INT>(wait.count()));
  if (ready == 0) return Readiness::notYet;
  // An error or hang-up is ready too: the read or write that follows tells which.
  return ready > 0 ? Readiness::ready : Readiness::failed;
}

std::ptrdiff_t receiveSome(NativeSocket sock, char* into, std::size_t most) {
  const int got = recv(handle(sock), into, mostAtOnce(most), 0);
  // With room in the buffer, 0 means the peer has ended its sending.
  return got >= 0 ? got : failure();
}

std::ptrdiff_t sendSome(NativeSocket sock, const char* from, std::size_t bytes) {
  const int sent = send(handle(sock), from, mostAtOnce(bytes), 0);
  return sent >= 0 ? sent : failure();
}

void endSending(NativeSocket sock) { shutdown(handle(sock), SD_SEND); }

void closeSocket(NativeSocket sock) { closesocket(handle(sock)); }
