#include "serve/listen_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int sendBufferBytes = 64 * 1024;

}  // namespace

void setListenSocketOptions(socket_t sock) {
  const int yes = 1;
  // A restarted server may bind while the last run's connections wait out TIME_WAIT; a port
  // another program listens on still fails to bind.
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
}
