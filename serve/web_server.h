// --serve: the HTTP server that lets browsers and scripts watch the device. Read-only, three
// paths: "/" the page (watch_page.h), "/frame.png" the current picture, "/events" the live
// stream, a server-sent event stream whose picture events carry the picture as a PNG data URL
// and whose "state" events carry the port, its state and the frames per second once a second.
// Server-sent events because every current browser reads them with nothing installed, they pass
// through anything that passes HTTP, one stream carries both kinds of news, and they need nothing
// of HTTP beyond a chunked answer. Requests are parsed and answers laid out by Boost.Beast, on
// connections of our own (http_connection.h), each on a thread of its own (connection_threads.h),
// answered by site_answers.h. The limits of a public server: GET and HEAD only (405), unknown
// paths 404, a target over 8 KB 414, headers over 8 KB 431, a request's head not whole 10 s after
// the connection came or its last answer went (slow or idle) closed, a write stalled 10 s
// dropped, at most 256 connections (503 beyond), and, on an address other than loopback, an
// access token on every request (403 without it).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serve/connection_threads.h"
#include "serve/connection_waiter.h"
#include "serve/listen_socket.h"
#include "serve/live_feed.h"
#include "serve/serve_address.h"

class HttpConnection;

// What the page says about the link.
struct LinkView {
  std::string port;   // "COM1" or a device path; empty before any
  std::string state;  // "connected", "waiting" or "disconnected"
};

struct ServeSettings {
  ServeAddress address;
  std::string token;  // checked on every request when not empty
  std::function<LinkView()> linkView;
};

class WebServer {
 public:
  explicit WebServer(LiveFeed& feed);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and starts answering on a thread of its own; false, with `error` set to one line for
  // the user, when the address cannot be bound.
  bool start(const ServeSettings& settings, std::string& error);
  // The port bound (the one asked for, or the one chosen for port 0).
  int port() const { return port_; }
  // Stops listening, ends every stream and connection and joins every thread.
  void stop();

 private:
  void acceptConnections();
  void serve(HttpConnection& connection, bool overLimit);

  LiveFeed& feed_;
  ServeSettings settings_;
  NativeSocket listening_ = noSocket;
  std::unique_ptr<ConnectionWaiter> waiter_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<ConnectionThreads> connections_;
  std::thread listener_;
  int port_ = 0;
};
