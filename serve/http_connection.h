// One accepted connection as the web server reads and writes it, on the connection's own thread.
// Every wait has an end: a request's head must come whole before a deadline the caller sets (10 s
// after the connection came, or after the last answer of a kept-alive one), whether its bytes
// come at once, one by one or not at all; a write that makes no progress for 10 s (a watcher who
// stopped reading) fails. Waits are sliced so that a stopping server ends them within a fraction
// of a second. Requests are parsed by Boost.Beast's parser, answers laid out by its serializer.
#pragma once

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "serve/listen_socket.h"
#include "serve/socket_io.h"

namespace http = boost::beast::http;

using RequestParser = http::request_parser<http::empty_body>;

class HttpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Owns `sock`, closing it at the end; every wait ends early once `stopping` is set.
  HttpConnection(NativeSocket sock, const std::atomic<bool>& stopping);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  enum class Head { whole, ended, tooLarge, malformed };
  // Reads until `parser` has a request's whole head (whole). Ended: the peer closed, or the
  // deadline passed, or the server is stopping, with nothing to answer. Bytes read past the head
  // are kept for the next request.
  Head readHead(RequestParser& parser, Clock::time_point deadline);
  // After tooLarge: whether the request line itself had ended.
  bool requestLineWhole() const;

  // False when the peer is gone, or took nothing for the stall limit, or the server is stopping.
  bool send(std::string_view bytes);
  template <class Buffers>
  bool sendBuffers(const Buffers& buffers) {
    return send(boost::beast::buffers_to_string(buffers));
  }

  // For a connection closed after its answer: the peer is told the end, and what it still sends
  // is read for a moment, so that it reads the answer rather than a reset.
  void closeGently();

 private:
  bool waitUntil(WaitFor what, Clock::time_point deadline);

  NativeSocket sock_;
  const std::atomic<bool>& stopping_;
  std::string pending_;  // read, not yet parsed
};
