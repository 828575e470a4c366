// What the server needs of the system beyond Asio (serve/linux, serve/win32): a listening port
// held alone, how many descriptors the process may hold, and giving back the memory its
// connections freed.
//
//   claimPortAlone(acceptor);        // open, not yet bound
//   const int most = descriptorLimit();
//   returnFreedMemory();             // once the last connection has gone
#pragma once

#include <utility>  // before Asio, which GCC 12 in C++20 needs

#include <boost/asio/ip/tcp.hpp>

// A second server on the same port is refused, never shared; a restarted one may still bind while
// the last run's connections wait out their close.
void claimPortAlone(boost::asio::ip::tcp::acceptor& acceptor);

// The most descriptors the process may hold, raised first as far as the system lets (Linux: the
// soft limit up to the hard one); 0 where descriptors are not counted against a limit (Windows).
int descriptorLimit();

// The allocator keeps what many connections freed for the next ones (in each pool thread's own
// arena); once none is left it goes back to the system, so that an attack's memory does not stay.
void returnFreedMemory();
