// The server's listening socket and the connections it accepts, made with the system's own
// calls (serve/linux, serve/win32). Its options, which each accepted connection inherits: the
// address must be free (a second server on the same port is refused, never shared), small writes
// leave at once, a send buffer small enough that a watcher who stops reading stalls its stream in
// seconds, and a long queue for many connections that come at once (a page's watchers opening
// together). Connections are accepted by connection_waiter.h, non-blocking: the server waits on
// them itself (socket_io.h), each wait bounded by a deadline.
#pragma once

#include <cstdint>
#include <string>

// A descriptor on Linux, a SOCKET on Windows.
using NativeSocket = std::intptr_t;
inline constexpr NativeSocket noSocket = -1;

// Bound to `host` (a name or a numeric address) and `port` (0: any free one) and listening;
// noSocket when no address of `host` can be bound.
NativeSocket listenOn(const std::string& host, int port);

// The port a listening socket is bound to.
int boundPort(NativeSocket listening);
