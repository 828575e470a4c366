#include "serve/system_sockets.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

// Far beyond what the server's budget needs; a soft limit above it is left as it is.
constexpr rlim_t mostWanted = 16384;

}  // namespace

void claimPortAlone(boost::asio::ip::tcp::acceptor& acceptor) {
  // On Linux a listening port cannot be bound twice even so; this only lets a restart bind beside
  // connections in TIME_WAIT.
  acceptor.set_option(boost::asio::socket_base::reuse_address(true));
}

int descriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = std::min(limit.rlim_max, std::max(limit.rlim_cur, mostWanted));
  if (wanted > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
}

void returnFreedMemory() { malloc_trim(0); }
