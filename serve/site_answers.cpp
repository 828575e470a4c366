#include "serve/site_answers.h"

#include <chrono>
#include <cstdio>
#include <sstream>

#include "serve/access_token.h"
#include "serve/request_target.h"
#include "serve/watch_page.h"

namespace {

using namespace std::chrono_literals;
using Status = http::status;
using Field = http::field;

constexpr std::size_t mostHeaderBytes = 8 * 1024;
constexpr std::size_t mostTargetBytes = 8 * 1024;
// The request line's method and version, and the head's last blank line.
constexpr std::size_t headFramingBytes = 1024;
// The head as read, before it is parsed: a request line and headers each up to their limits.
constexpr std::size_t mostHeadBytes = mostTargetBytes + mostHeaderBytes + headFramingBytes;
constexpr unsigned http11 = 11;
constexpr auto stateEventGap = 1s;
// The first event tells the browser to come back soon after the stream breaks.
constexpr char streamStart[] = "retry: 1000\n\n";
constexpr char plainText[] = "text/plain; charset=utf-8";

using Request = http::request<http::empty_body>;
using Answer = http::response<http::string_body>;

std::size_t headerBytes(const Request& request) {
  std::size_t bytes = 0;
  for (const auto& field : request) bytes += field.name_string().size() + field.value().size() + 4;  // ": " and CRLF
  return bytes;
}

bool readOnlyMethod(http::verb method) { return method == http::verb::get || method == http::verb::head; }

bool send(HttpConnection& connection, const Answer& answer, bool headOnly) {
  std::ostringstream text;
  if (headOnly)
    text << answer.base();
  else
    text << answer;
  return connection.send(text.view());
}

// A refusal closes the connection: a client that honours "Connection: close" frees it at once.
After refuse(HttpConnection& connection, Status status, const char* why, unsigned version = http11) {
  Answer answer{status, version};
  answer.set(Field::content_type, plainText);
  if (status == Status::method_not_allowed) answer.set(Field::allow, "GET, HEAD");
  answer.body() = std::string(why) + "\n";
  answer.keep_alive(false);
  answer.prepare_payload();
  return send(connection, answer, false) ? After::closeGently : After::close;
}

// Tabs and line ends would break the state event apart.
std::string oneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string stateEvent(const LinkView& link, double framesPerSecond) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", framesPerSecond);
  return "event: state\ndata: " + oneField(link.port) + "\t" + oneField(link.state) + "\t" + rate + "\n\n";
}

bool hasToken(const Request& request, const std::string& token) {
  const std::optional<std::string> inQuery = queryValue(request.target(), tokenQueryName);
  return (inQuery && tokensMatch(*inQuery, token)) || tokensMatch(tokenInCookies(request[Field::cookie]), token);
}

}  // namespace

void limitHead(RequestParser& parser) { parser.header_limit(mostHeadBytes); }

SiteAnswers::SiteAnswers(LiveFeed& feed, const ServeSettings& settings, const std::atomic<bool>& stopping)
    : feed_(feed), settings_(settings), stopping_(stopping) {}

After SiteAnswers::answerTooLarge(HttpConnection& connection) {
  return connection.requestLineWhole()
             ? refuse(connection, Status::request_header_fields_too_large, "Request headers over 8 KB")
             : refuse(connection, Status::uri_too_long, "Request target over 8 KB");
}

After SiteAnswers::answerMalformed(HttpConnection& connection) {
  return refuse(connection, Status::bad_request, "Not an HTTP request");
}

After SiteAnswers::answerOverLimit(HttpConnection& connection) {
  return refuse(connection, Status::service_unavailable, "Too many connections; try again later");
}

After SiteAnswers::answer(HttpConnection& connection, const RequestParser& parser) {
  const Request& request = parser.get();
  if (!readOnlyMethod(request.method()))
    return refuse(connection, Status::method_not_allowed, "Only GET and HEAD are answered here", request.version());
  if (request.target().size() > mostTargetBytes)
    return refuse(connection, Status::uri_too_long, "Request target over 8 KB", request.version());
  if (headerBytes(request) > mostHeaderBytes)
    return refuse(connection, Status::request_header_fields_too_large, "Request headers over 8 KB", request.version());
  const std::string& token = settings_.token;
  if (!token.empty() && !hasToken(request, token))
    return refuse(connection, Status::forbidden, "This address needs its access token (?token=...)", request.version());

  const std::string_view path = targetPath(request.target());
  if (path == "/events") return stream(connection, request);
  Answer answer{Status::ok, request.version()};
  if (path == "/")
    fillPage(answer);
  else if (path == "/frame.png")
    fillPicture(answer);
  else
    return refuse(connection, Status::not_found, "Not found: this server has /, /frame.png and /events",
                  request.version());
  if (!token.empty() && queryValue(request.target(), tokenQueryName))
    answer.set(Field::set_cookie, std::string(tokenCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
  // A request with a body is answered, but its body never read: the connection cannot go on.
  const bool goesOn = request.keep_alive() && parser.is_done();
  answer.keep_alive(goesOn);
  answer.prepare_payload();
  if (!send(connection, answer, request.method() == http::verb::head)) return After::close;
  return goesOn ? After::next : After::closeGently;
}

void SiteAnswers::fillPage(Answer& answer) {
  answer.set(Field::content_type, "text/html; charset=utf-8");
  answer.set(Field::cache_control, "no-store");
  // Nothing from any other site, even if something got into the page.
  answer.set("Content-Security-Policy",
             "default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'; "
             "script-src 'unsafe-inline'; connect-src 'self'");
  answer.body() = watchPage;
}

void SiteAnswers::fillPicture(Answer& answer) {
  std::string why;
  const std::vector<std::uint8_t> png = feed_.currentPng(why);
  if (png.empty()) {
    answer.result(Status::internal_server_error);
    answer.set(Field::content_type, plainText);
    answer.body() = "The picture could not be encoded: " + why + "\n";
    return;
  }
  answer.set(Field::content_type, "image/png");
  answer.set(Field::cache_control, "no-store");
  answer.body().assign(png.begin(), png.end());
}

// The stream's events are chunks of a chunked answer (HTTP/1.1), or the answer's bytes up to the
// connection's end (HTTP/1.0). It ends when the feed stops or a write fails: the watcher left, or
// stopped reading for the stall limit.
After SiteAnswers::stream(HttpConnection& connection, const Request& request) {
  const bool chunked = request.version() >= http11;
  http::response<http::empty_body> head{Status::ok, request.version()};
  head.set(Field::content_type, "text/event-stream");
  head.set(Field::cache_control, "no-store");
  head.keep_alive(false);
  if (chunked) head.chunked(true);
  std::ostringstream headText;
  headText << head.base();
  if (!connection.send(headText.view())) return After::close;
  if (request.method() == http::verb::head) return After::closeGently;

  const auto sendEvent = [&](std::string_view text) {
    return chunked ? connection.sendBuffers(http::make_chunk(boost::asio::buffer(text.data(), text.size())))
                   : connection.send(text);
  };
  feed_.watcherCame();
  std::uint64_t seen = 0;
  auto stateDue = CaptureClock::now();
  bool sending = sendEvent(streamStart);
  while (sending && !stopping_ && !feed_.stopped()) {
    const auto now = CaptureClock::now();
    if (now >= stateDue) {
      stateDue = now + stateEventGap;
      const LinkView link = settings_.linkView ? settings_.linkView() : LinkView{};
      sending = sendEvent(stateEvent(link, feed_.framesPerSecond()));
      continue;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(stateDue - now);
    const LiveFeed::Update update = feed_.nextUpdate(seen, wait);
    if (update.number == seen || !update.event) continue;
    seen = update.number;
    sending = sendEvent(*update.event);
  }
  feed_.watcherLeft();
  if (!sending) return After::close;
  if (chunked) connection.sendBuffers(http::make_chunk_last());
  return After::closeGently;
}
