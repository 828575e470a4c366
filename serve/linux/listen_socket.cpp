#include "serve/listen_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int sendBufferBytes = 64 * 1024;
constexpr int listenQueue = 512;

}  // namespace

void setListenSocketOptions(socket_t sock) {
  const int yes = 1;
  // A restarted server may bind while the last run's connections wait out TIME_WAIT; a port
  // another program listens on still fails to bind.
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
}

// The library listens with a queue of 5; listening again on the same socket only changes it.
void widenListenQueue(socket_t sock) { listen(sock, listenQueue); }
