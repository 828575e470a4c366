#include "serve/listen_socket.h"

namespace {

constexpr int sendBufferBytes = 64 * 1024;

}  // namespace

void setListenSocketOptions(socket_t sock) {
  const BOOL yes = TRUE;
  // Without it Windows lets a second program bind the same port and take some of its connections.
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBufferBytes), sizeof sendBufferBytes);
}

// Winsock keeps the first queue length of a socket: the library's header is compiled here with a
// long one instead (serve/CMakeLists.txt).
void widenListenQueue(socket_t) {}
