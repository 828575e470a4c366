// --serve: the HTTP server that lets browsers and scripts watch the device. Read-only, three
// paths: "/" the page (watch_page.h), "/frame.png" the current picture, "/events" the live
// stream, a server-sent event stream whose picture events carry the picture as a PNG data URL
// and whose "state" events carry the port, its state and the frames per second once a second.
// Server-sent events because every current browser reads them with nothing installed, they pass
// through anything that passes HTTP, one stream carries both kinds of news, and they need nothing
// of the library beyond a chunked answer. Built on cpp-httplib; the limits of a public server are
// kept here: GET and HEAD only (405), unknown paths 404, headers over 8 KB 431, connections idle
// or stalled 10 s closed, at most 256 connections (503 beyond), and, on an address other than
// loopback, an access token on every request (403 without it).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serve/live_feed.h"
#include "serve/serve_address.h"

namespace httplib {
class Server;
}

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
  // Stops listening, ends every stream and joins every thread.
  void stop();

 private:
  LiveFeed& feed_;
  ServeSettings settings_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<bool> listenerEnded_{false};
  int port_ = 0;
};
