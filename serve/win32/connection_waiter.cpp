#include "serve/connection_waiter.h"

#include <winsock2.h>

namespace {

// After an accept that failed for want of resources, before the next try.
constexpr DWORD retryPauseMs = 100;

}  // namespace

struct ConnectionWaiter::Events {
  SOCKET listening = INVALID_SOCKET;
  WSAEVENT acceptable = WSA_INVALID_EVENT;  // set by Winsock when a connection may be taken
  WSAEVENT stop = WSA_INVALID_EVENT;        // set once by stopWaiting(), never reset
};

ConnectionWaiter::ConnectionWaiter(NativeSocket listening) : events_(std::make_unique<Events>()) {
  events_->listening = static_cast<SOCKET>(listening);
  events_->acceptable = WSACreateEvent();
  events_->stop = WSACreateEvent();
  // Also makes the listening socket non-blocking.
  if (ready() && WSAEventSelect(events_->listening, events_->acceptable, FD_ACCEPT) != 0) {
    WSACloseEvent(events_->acceptable);
    events_->acceptable = WSA_INVALID_EVENT;
  }
}

ConnectionWaiter::~ConnectionWaiter() {
  if (events_->acceptable != WSA_INVALID_EVENT) {
    WSAEventSelect(events_->listening, nullptr, 0);
    WSACloseEvent(events_->acceptable);
  }
  if (events_->stop != WSA_INVALID_EVENT) WSACloseEvent(events_->stop);
}

bool ConnectionWaiter::ready() const {
  return events_->acceptable != WSA_INVALID_EVENT && events_->stop != WSA_INVALID_EVENT;
}

NativeSocket ConnectionWaiter::next() {
  const WSAEVENT waited[2] = {events_->stop, events_->acceptable};
  for (;;) {
    if (WSAWaitForMultipleEvents(1, &events_->stop, FALSE, 0, FALSE) == WSA_WAIT_EVENT_0) return noSocket;
    // Reset before the accept: the accept (even one that finds nothing) is what has Winsock set
    // the event for the next connection, so one that comes after it ends the wait below, and one
    // that came before it is taken by it.
    WSAResetEvent(events_->acceptable);
    const SOCKET sock = accept(events_->listening, nullptr, nullptr);
    if (sock != INVALID_SOCKET) {
      // An accepted socket inherits the listening socket's event; its own waits are polls.
      WSAEventSelect(sock, nullptr, 0);
      u_long nonBlocking = 1;
      ioctlsocket(sock, FIONBIO, &nonBlocking);
      return static_cast<NativeSocket>(sock);
    }
    if (WSAGetLastError() == WSAEWOULDBLOCK)
      WSAWaitForMultipleEvents(2, waited, FALSE, WSA_INFINITE, FALSE);
    else
      WSAWaitForMultipleEvents(1, &events_->stop, FALSE, retryPauseMs, FALSE);
  }
}

void ConnectionWaiter::stopWaiting() { WSASetEvent(events_->stop); }
