#include "serve/system_sockets.h"

#include <winsock2.h>

void claimPortAlone(boost::asio::ip::tcp::acceptor& acceptor) {
  // Without it Windows lets a second program bind the same port and take some of its connections.
  using ExclusiveAddressUse = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(ExclusiveAddressUse(true));
}

// Sockets are handles on Windows, bounded by memory rather than by a count per process.
int descriptorLimit() { return 0; }

// The process heap gives back whole free blocks by itself.
void returnFreedMemory() {}
