// Waiting for the next connection on a listening socket, for as long as it takes, until another
// thread ends the wait: while nobody connects the server's listening thread sleeps in one system
// call and costs nothing. It waits on the listening socket and on a wake-up event of its own
// (an eventfd on Linux, a Winsock event on Windows: serve/linux, serve/win32).
//
//   ConnectionWaiter waiter(listening);   // waiter.ready() is false if the event was refused
//   while ((sock = waiter.next()) != noSocket) ...;   // on the listening thread
//   waiter.stopWaiting();                 // any thread: next() returns noSocket from now on
#pragma once

#include <memory>

#include "serve/listen_socket.h"

class ConnectionWaiter {
 public:
  // Makes the listening socket non-blocking; it stays the caller's, to close after the waiter.
  explicit ConnectionWaiter(NativeSocket listening);
  ~ConnectionWaiter();
  ConnectionWaiter(const ConnectionWaiter&) = delete;
  ConnectionWaiter& operator=(const ConnectionWaiter&) = delete;

  bool ready() const;
  // The next connection, non-blocking; noSocket only once stopWaiting() has been called. An
  // accept that fails (no descriptor left) is tried again after a pause, not at full speed.
  NativeSocket next();
  void stopWaiting();

 private:
  struct Events;
  std::unique_ptr<Events> events_;
};
