// The calls the server's connections make on their non-blocking sockets (serve/linux,
// serve/win32): wait until one can be read or written, for at most a given time, then read or
// write what can be without blocking.
#pragma once

#include <chrono>
#include <cstddef>

#include "serve/listen_socket.h"

enum class Readiness { ready, notYet, failed };
enum class WaitFor { reading, writing };

Readiness waitUntilReady(NativeSocket sock, WaitFor what, std::chrono::milliseconds wait);

// What receiveSome and sendSome give back instead of a count of bytes.
inline constexpr std::ptrdiff_t wouldBlock = -1;
inline constexpr std::ptrdiff_t socketFailed = -2;

// Bytes read, 0 once the peer has closed, or wouldBlock or socketFailed.
std::ptrdiff_t receiveSome(NativeSocket sock, char* into, std::size_t most);
// Bytes written, or wouldBlock or socketFailed; never a signal for a peer gone.
std::ptrdiff_t sendSome(NativeSocket sock, const char* from, std::size_t bytes);

// Sends the end of the stream after what is written; reading goes on.
void endSending(NativeSocket sock);
void closeSocket(NativeSocket sock);
