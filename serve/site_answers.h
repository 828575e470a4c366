// What the web server answers to a request whose head has come whole, on the request's own
// connection and thread: first the limits of a public server (GET and HEAD only 405, a target
// over 8 KB 414, headers over 8 KB 431, the access token 403), then its three paths ("/" the
// page, "/frame.png" the current picture, "/events" the live stream, which lasts until the
// watcher leaves, stalls or the server stops) and 404 for any other. Each answer says whether the
// connection goes on to a next request or is closed.
#pragma once

#include <atomic>

#include "serve/http_connection.h"
#include "serve/live_feed.h"
#include "serve/web_server.h"

enum class After { next, close, closeGently };

// The parser's limit on a request's head, so that the checks here see any head that passes it.
void limitHead(RequestParser& parser);

class SiteAnswers {
 public:
  SiteAnswers(LiveFeed& feed, const ServeSettings& settings, const std::atomic<bool>& stopping);

  After answer(HttpConnection& connection, const RequestParser& parser);
  // A head over the parser's limit: 414 when its request line has not ended, else 431.
  After answerTooLarge(HttpConnection& connection);
  After answerMalformed(HttpConnection& connection);
  After answerOverLimit(HttpConnection& connection);

 private:
  After stream(HttpConnection& connection, const http::request<http::empty_body>& request);
  void fillPage(http::response<http::string_body>& answer);
  void fillPicture(http::response<http::string_body>& answer);

  LiveFeed& feed_;
  const ServeSettings& settings_;
  const std::atomic<bool>& stopping_;
};
