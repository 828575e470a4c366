/*
 * Opens a listening TCP socket for a host name and port, and reads back the port it was bound to.
 * listenOn resolves the name and tries the addresses in the resolver's order, keeping the first
 * that can be created, bound and set listening. The caller owns the socket it returns.
 */
#include "serve/listen_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace {

constexpr int sendBufferBytes = 64 * 1024;
constexpr int listenQueue = 512;
constexpr WORD winsockVersion = MAKEWORD(2, 2);

// Winsock is started for the program's life once a server listens.
struct Winsock {
  Winsock() {
    WSADATA data;
    WSAStartup(winsockVersion, &data);
  }
  ~Winsock() { WSACleanup(); }
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;
};

void setListenOptions(SOCKET sock) {
  const BOOL yes = TRUE;
  // Without it Windows lets a second program bind the same port and take some of its connections.
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  // Set on the listening socket because the sockets Winsock accepts from it inherit its options.
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBufferBytes), sizeof sendBufferBytes);
}

SOCKET listenOnAddress(const addrinfo& address) {
  const SOCKET sock = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (sock == INVALID_SOCKET) return INVALID_SOCKET;
  setListenOptions(sock);
  // A failure in either call closes the socket here, so listenOn can go on to the next address
  // without leaking a handle.
  if (bind(sock, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0 || listen(sock, listenQueue) != 0) {
    closesocket(sock);
    return INVALID_SOCKET;
  }
  return sock;
}

}  // namespace

NativeSocket listenOn(const std::string& host, int port) {
  // Built once, on the first call, before getaddrinfo and socket, which fail until Winsock is
  // started.
  static const Winsock winsock;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return noSocket;
  SOCKET sock = INVALID_SOCKET;
  for (const addrinfo* address = found; address && sock == INVALID_SOCKET; address = address->ai_next)
    sock = listenOnAddress(*address);
  freeaddrinfo(found);
  return sock == INVALID_SOCKET ? noSocket : static_cast<NativeSocket>(sock);
}

// Port 0 lets the system choose at bind, so the number is read from the socket; 0 means the query
// failed. Ports are stored high byte first: bytes 1F 90 give 8080.
int boundPort(NativeSocket listening) {
  sockaddr_storage address{};
  int size = sizeof address;
  if (getsockname(static_cast<SOCKET>(listening), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}
