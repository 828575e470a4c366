/*
 * Opens a listening TCP socket for a host and port, and tells which port a socket is bound to.
 * listenOn tries the host's addresses in the order the resolver gives them, and listenOnAddress
 * closes its socket when one fails. Failure comes back as noSocket from listenOn and as 0 from
 * boundPort.
 */
#include "serve/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int sendBufferBytes = 64 * 1024;
constexpr int listenQueue = 512;

void setListenOptions(int sock) {
  const int yes = 1;
  // A restarted server may bind while the last run's connections wait out TIME_WAIT; a port
  // another program listens on still fails to bind.
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Set on the listening socket because on Linux accepted connections inherit this and the send
  // buffer size.
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
}

int listenOnAddress(const addrinfo& address) {
  const int sock = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (sock < 0) return -1;
  setListenOptions(sock);
  if (bind(sock, address.ai_addr, address.ai_addrlen) != 0 || listen(sock, listenQueue) != 0) {
    close(sock);
    return -1;
  }
  return sock;
}

}  // namespace

NativeSocket listenOn(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return noSocket;
  int sock = -1;
  for (const addrinfo* address = found; address && sock < 0; address = address->ai_next)
    sock = listenOnAddress(*address);
  freeaddrinfo(found);
  return sock < 0 ? noSocket : sock;
}

int boundPort(NativeSocket listening) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  // When port 0 was bound the system chose the number, so it is asked of the socket.
  if (getsockname(static_cast<int>(listening), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}
