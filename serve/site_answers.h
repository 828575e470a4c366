// What the web server answers to a request whose head has come whole, as the bytes to send and
// what the connection does after them: first the limits of a public server (GET and HEAD only
// 405, a target over 8 KB 414, the access token 403), then its three paths ("/" the page,
// "/frame.png" the current picture, "/events" the live stream's head, after which the connection
// is a watcher's) and 404 for any other. The refusals that come before a head is whole (too
// large, not HTTP, too many connections) are here too, so that every answer is laid out alike.
#pragma once

#include <string>

#include "serve/live_feed.h"
#include "serve/request_head.h"
#include "serve/serve_settings.h"

enum class After {
  next,    // kept alive: the next request's head is read
  close,   // closed once the answer is written
  stream,  // the live stream follows
};

struct Reply {
  std::string bytes;
  After after = After::close;
  bool chunked = false;  // for a stream: its events are chunks (HTTP/1.1), else the bytes as they are
};

class SiteAnswers {
 public:
  SiteAnswers(LiveFeed& feed, const ServeSettings& settings);

  Reply answer(const RequestParser& parser);
  Reply targetTooLong();
  Reply headersTooLarge();
  Reply malformed();
  Reply overLimit();

  // The live stream's events: its first one, and the link's state (port, state, frame rate).
  static const char* streamStart();
  std::string stateEvent(CaptureClock::time_point now) const;

 private:
  void fillPage(http::response<http::string_body>& answer);
  void fillPicture(http::response<http::string_body>& answer);
  Reply stream(const http::request<http::empty_body>& request);

  LiveFeed& feed_;
  const ServeSettings& settings_;
};
