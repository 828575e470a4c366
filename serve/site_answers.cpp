/*
 * Turns a parsed request head into the bytes to send and what the connection does next. answer()
 * checks the method, the target's size and the token before it looks at the path, so a request
 * without the token gets 403 whatever its path. The page and the picture are filled into an Answer
 * that answer() completes with cookie, keep-alive and length; the stream returns a head alone, and
 * its events are written later. Refusals are all laid out by refuse().
 */
#include "serve/site_answers.h"

#include <sstream>

#include "serve/access_token.h"
#include "serve/head_scan.h"
#include "serve/request_target.h"
#include "serve/watch_page.h"

namespace {

using Status = http::status;
using Field = http::field;

constexpr unsigned http11 = 11;
constexpr char plainText[] = "text/plain; charset=utf-8";

using Request = http::request<http::empty_body>;
using Answer = http::response<http::string_body>;

bool readOnlyMethod(http::verb method) { return method == http::verb::get || method == http::verb::head; }

// A HEAD answer keeps the Content-Length of the body it leaves out, as prepare_payload() has run
// by then.
std::string laidOut(const Answer& answer, bool headOnly) {
  std::ostringstream text;
  if (headOnly)
    text << answer.base();
  else
    text << answer;
  return std::move(text).str();
}

// A refusal closes the connection: a client that honours "Connection: close" frees it at once.
Reply refuse(Status status, const char* why, unsigned version = http11) {
  Answer answer{status, version};
  answer.set(Field::content_type, plainText);
  if (status == Status::method_not_allowed) answer.set(Field::allow, "GET, HEAD");
  answer.body() = std::string(why) + "\n";
  answer.keep_alive(false);
  answer.prepare_payload();
  return {laidOut(answer, false), After::close};
}

// Tabs and line ends would break the state event apart.
std::string oneField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// Either place will do: a browser that came with the token in its address can use the cookie
// afterwards, and a wrong token in the query does not spoil a right cookie.
bool hasToken(const Request& request, const std::string& token) {
  const std::optional<std::string> inQuery = queryValue(request.target(), tokenQueryName);
  return (inQuery && tokensMatch(*inQuery, token)) || tokensMatch(tokenInCookies(request[Field::cookie]), token);
}

}  // namespace

// Both are kept as references and must outlive this object; a token put into the settings later is
// seen by the next answer().
SiteAnswers::SiteAnswers(LiveFeed& feed, const ServeSettings& settings) : feed_(feed), settings_(settings) {}

Reply SiteAnswers::targetTooLong() { return refuse(Status::uri_too_long, "Request target over 8 KB"); }

Reply SiteAnswers::headersTooLarge() {
  return refuse(Status::request_header_fields_too_large, "Request headers over 8 KB");
}

Reply SiteAnswers::malformed() { return refuse(Status::bad_request, "Not an HTTP request"); }

Reply SiteAnswers::overLimit() { return refuse(Status::service_unavailable, "Too many connections; try again later"); }

Reply SiteAnswers::answer(const RequestParser& parser) {
  const Request& request = parser.get();
  if (!readOnlyMethod(request.method()))
    return refuse(Status::method_not_allowed, "Only GET and HEAD are answered here", request.version());
  if (request.target().size() > mostTargetBytes)
    return refuse(Status::uri_too_long, "Request target over 8 KB", request.version());
  const std::string& token = settings_.token;
  if (!token.empty() && !hasToken(request, token))
    return refuse(Status::forbidden, "This address needs its access token (?token=...)", request.version());

  const std::string_view path = targetPath(request.target());
  if (path == "/events") return stream(request);
  Answer answer{Status::ok, request.version()};
  if (path == "/")
    fillPage(answer);
  else if (path == "/frame.png")
    fillPicture(answer);
  else
    return refuse(Status::not_found, "Not found: this server has /, /frame.png and /events", request.version());
  // Reached for the page and the picture, not for the stream or a 404. The cookie lets later
  // requests come without the query, and HttpOnly keeps it from the page's script.
  if (!token.empty() && queryValue(request.target(), tokenQueryName))
    answer.set(Field::set_cookie, std::string(tokenCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
  // A request with a body is answered, but its body never read: the connection cannot go on.
  const bool goesOn = request.keep_alive() && parser.is_done();
  answer.keep_alive(goesOn);
  answer.prepare_payload();
  return {laidOut(answer, request.method() == http::verb::head), goesOn ? After::next : After::close};
}

// The policy has to let through what the page uses: its inline style and script, data: URLs for
// the stream's pictures, and its own server for /events.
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
    // Replaces the 200 set by answer(), which still adds the keep-alive choice and the length.
    answer.result(Status::internal_server_error);
    answer.set(Field::content_type, plainText);
    answer.body() = "The picture could not be encoded: " + why + "\n";
    return;
  }
  answer.set(Field::content_type, "image/png");
  // The same address gives a new picture each time, so no copy may be kept.
  answer.set(Field::cache_control, "no-store");
  answer.body().assign(png.begin(), png.end());
}

// The stream is a chunked answer (HTTP/1.1), or the answer's bytes up to the connection's end
// (HTTP/1.0); a HEAD gets its head alone.
Reply SiteAnswers::stream(const Request& request) {
  const bool chunked = request.version() >= http11;
  http::response<http::empty_body> head{Status::ok, request.version()};
  head.set(Field::content_type, "text/event-stream");
  head.set(Field::cache_control, "no-store");
  // The stream has no length and ends with the connection, which therefore cannot take another
  // request.
  head.keep_alive(false);
  if (chunked) head.chunked(true);
  std::ostringstream text;
  text << head.base();
  const bool headOnly = request.method() == http::verb::head;
  return {std::move(text).str(), headOnly ? After::close : After::stream, chunked};
}

// The first event tells the browser to come back soon after the stream breaks.
const char* SiteAnswers::streamStart() { return "retry: 1000\n\n"; }

std::string SiteAnswers::stateEvent(CaptureClock::time_point now) const {
  // With COM1 connected at 12.3 frames a second the data is "COM1", "connected" and "12.3
  // frames/s" with tabs between, which the page splits again. Without a linkView the first two are
  // empty.
  const LinkView link = settings_.linkView ? settings_.linkView() : LinkView{};
  return "event: state\ndata: " + oneField(link.port) + "\t" + oneField(link.state) + "\t" + feed_.frameRateText(now) +
         "\n\n";
}
