// The options of the listening socket, which each accepted connection inherits: the address must
// be free (a second server on the same port is refused, never shared), small writes leave at once,
// and a send buffer small enough that a watcher who stops reading stalls its stream in seconds.
#pragma once

#include <httplib.h>

void setListenSocketOptions(socket_t sock);

// Once it listens: room for many connections that come at once (a page's watchers opening
// together) to wait for the accept, rather than be made to try again a second later.
void widenListenQueue(socket_t sock);
