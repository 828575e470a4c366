// --serve: the HTTP server that lets browsers and scripts watch the device. Read-only, three
// paths: "/" the page (watch_page.h), "/frame.png" the current picture, "/events" the live
// stream, a server-sent event stream whose picture events carry the picture as a PNG data URL
// and whose "state" events carry the port, its state and the frame rate once a second.
// Server-sent events because every current browser reads them with nothing installed, they pass
// through anything that passes HTTP, one stream carries both kinds of news, and they need nothing
// of HTTP beyond a chunked answer.
//
// Boost.Asio under Boost.Beast: one io_context run by a small fixed pool of threads (as many as
// the machine has cores, at most 4) accepts on every address the host resolves to and serves every
// connection asynchronously (http_session.h), answered by site_answers.h. The limits of a public
// server: GET and HEAD only (405), unknown paths 404, a target over 8 KB 414, headers over 8 KB
// 431, a request's head not whole 10 s after the accept or its last answer closed, a write
// stalled 10 s dropped, at most 1,024 connections (503 at once beyond), never more descriptors
// than a budget that leaves the link and the captures theirs (closed at once beyond), and, when
// any address it is bound to is off loopback, an access token on every request (403 without it).
#pragma once

#include <memory>
#include <string>

#include "serve/live_feed.h"
#include "serve/serve_settings.h"

inline constexpr int mostConnections = 1024;

class WebServer {
 public:
  explicit WebServer(LiveFeed& feed);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and starts answering on the pool's threads; false, with `error` set to one line for
  // the user, when the address cannot be bound.
  bool start(const ServeSettings& settings, std::string& error);
  // The port bound (the one asked for, or the one chosen for port 0).
  int port() const { return port_; }
  // Whether an address it is bound to is off loopback: then the token below is asked for.
  bool reachableFromOthers() const { return reachableFromOthers_; }
  // The token asked for: the one given, or one made for an address off loopback; empty: none.
  const std::string& token() const { return settings_.token; }
  // Stops listening, ends every stream and connection and joins every thread.
  void stop();

 private:
  struct Running;

  LiveFeed& feed_;
  ServeSettings settings_;
  std::unique_ptr<Running> running_;
  int port_ = 0;
  bool reachableFromOthers_ = false;
};
