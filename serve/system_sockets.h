// What the server needs of the system beyond Asio (serve/linux, serve/win32): a listening port
// held alone, and how many descriptors the process may hold.
//
//   claimPortAlone(acceptor);        // open, not yet bound
//   const int most = descriptorLimit();
#pragma once

#include <utility>  // before Asio, which GCC 12 in C++20 needs

#include <boost/asio/ip/tcp.hpp>

// A second server on the same port is refused, never shared; a restarted one may still bind while
// the last run's connections wait out their close.
void claimPortAlone(boost::asio::ip::tcp::acceptor& acceptor);

// The most descriptors the process may hold, raised first as far as the system lets (Linux: the
// soft limit up to the hard one); 0 where descriptors are not counted against a limit (Windows).
int descriptorLimit();
