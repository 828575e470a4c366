#include "serve/connection_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// After an accept that failed for want of descriptors, before the next try.
constexpr int retryPauseMs = 100;

}  // namespace

struct ConnectionWaiter::Events {
  int listening = -1;
  int stop = -1;  // readable once stopWaiting() was called; never drained
};

ConnectionWaiter::ConnectionWaiter(NativeSocket listening) : events_(std::make_unique<Events>()) {
  events_->listening = static_cast<int>(listening);
  // A connection can be reset between the poll that saw it and the accept: then the accept must
  // not block.
  fcntl(events_->listening, F_SETFL, fcntl(events_->listening, F_GETFL) | O_NONBLOCK);
  events_->stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ConnectionWaiter::~ConnectionWaiter() {
  if (events_->stop >= 0) close(events_->stop);
}

bool ConnectionWaiter::ready() const { return events_->stop >= 0; }

NativeSocket ConnectionWaiter::next() {
  pollfd waiting[2] = {{events_->stop, POLLIN, 0}, {events_->listening, POLLIN, 0}};
  for (;;) {
    waiting[0].revents = waiting[1].revents = 0;
    if (poll(waiting, 2, -1) < 0) continue;  // EINTR
    if ((waiting[0].revents & POLLIN) != 0) return noSocket;
    if (waiting[1].revents == 0) continue;
    const int sock = accept4(events_->listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock >= 0) return sock;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
    poll(waiting, 1, retryPauseMs);
  }
}

void ConnectionWaiter::stopWaiting() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(events_->stop, &one, sizeof one);
}
