#include "serve/web_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "serve/access_token.h"
#include "serve/connection_threads.h"
#include "serve/listen_socket.h"
#include "serve/watch_page.h"

namespace {

using Server = httplib::Server;
using namespace std::chrono_literals;

constexpr int forbiddenStatus = 403;
constexpr int notFoundStatus = 404;
constexpr int methodNotAllowedStatus = 405;
constexpr int headersTooLargeStatus = 431;
constexpr int unavailableStatus = 503;
constexpr int badRequestStatus = 400;
constexpr int serverErrorStatus = 500;

constexpr time_t idleSeconds = 10;
constexpr std::size_t mostHeaderBytes = 8 * 1024;
constexpr auto stateEventGap = 1s;
// The first event tells the browser to come back soon after the stream breaks.
constexpr char streamStart[] = "retry: 1000\n\n";

// The library adds these to the request's headers itself.
bool addedByTheLibrary(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::size_t headerBytes(const httplib::Request& request) {
  std::size_t bytes = 0;
  for (const auto& [name, value] : request.headers)
    if (!addedByTheLibrary(name)) bytes += name.size() + value.size() + 4;  // ": " and CRLF
  return bytes;
}

bool readOnlyMethod(const std::string& method) { return method == "GET" || method == "HEAD"; }

// A client that honours "Connection: close" frees the connection at once (the library itself
// would keep it for the next request).
void answer(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
  response.set_header("Connection", "close");
  if (status == methodNotAllowedStatus) response.set_header("Allow", "GET, HEAD");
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

}  // namespace

WebServer::WebServer(LiveFeed& feed) : feed_(feed) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start(const ServeSettings& settings, std::string& error) {
  settings_ = settings;
  server_ = std::make_unique<Server>();
  Server& server = *server_;
  server.new_task_queue = [] { return new ConnectionThreads(mostConnections); };
  // The library keeps the function; it is called while binding only.
  auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
  server.set_socket_options([listening](socket_t sock) {
    setListenSocketOptions(sock);
    *listening = sock;
  });
  server.set_read_timeout(idleSeconds, 0);
  server.set_write_timeout(idleSeconds, 0);
  server.set_keep_alive_timeout(idleSeconds);

  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (connectionOverLimit()) {
      answer(response, unavailableStatus, "Too many connections; try again later");
    } else if (!readOnlyMethod(request.method)) {
      answer(response, methodNotAllowedStatus, "Only GET and HEAD are answered here");
    } else if (headerBytes(request) > mostHeaderBytes) {
      answer(response, headersTooLargeStatus, "Request headers over 8 KB");
    } else if (!settings_.token.empty() && !tokensMatch(request.get_param_value(tokenQueryName), settings_.token) &&
               !tokensMatch(tokenInCookies(request.get_header_value("Cookie")), settings_.token)) {
      answer(response, forbiddenStatus, "This address needs its access token (?token=...)");
    } else {
      if (!settings_.token.empty() && request.has_param(tokenQueryName))
        response.set_header(
            "Set-Cookie", std::string(tokenCookieName) + "=" + settings_.token + "; Path=/; HttpOnly; SameSite=Strict");
      return Server::HandlerResponse::Unhandled;
    }
    return Server::HandlerResponse::Handled;
  });

  // The library answers 400 for a request line it knows no method of and for a header line longer
  // than its own limit (8 KB, the same as ours), before any handler: told apart here.
  server.set_error_handler(
      Server::HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
        if (response.status == notFoundStatus) {
          answer(response, notFoundStatus, "Not found: this server has /, /frame.png and /events");
        } else if (response.status == badRequestStatus &&
                   (request.version == "HTTP/1.1" || request.version == "HTTP/1.0") && !request.target.empty()) {
          if (readOnlyMethod(request.method))
            answer(response, headersTooLargeStatus, "Request headers over 8 KB");
          else
            answer(response, methodNotAllowedStatus, "Only GET and HEAD are answered here");
        }
        return Server::HandlerResponse::Handled;
      }));

  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(watchPage, "text/html; charset=utf-8");
    response.set_header("Cache-Control", "no-store");
    // Nothing from any other site, even if something got into the page.
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'; "
                        "script-src 'unsafe-inline'; connect-src 'self'");
  });

  server.Get("/frame.png", [this](const httplib::Request&, httplib::Response& response) {
    std::string why;
    const std::vector<std::uint8_t> png = feed_.currentPng(why);
    if (png.empty()) {
      response.status = serverErrorStatus;
      response.set_content("The picture could not be encoded: " + why + "\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_content(std::string(png.begin(), png.end()), "image/png");
    response.set_header("Cache-Control", "no-store");
  });

  server.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    feed_.watcherCame();
    struct Watch {
      std::uint64_t seen = 0;
      bool started = false;
      CaptureClock::time_point stateDue{};
    };
    auto watch = std::make_shared<Watch>();
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, watch](std::size_t, httplib::DataSink& sink) {
          if (!watch->started) {
            watch->started = true;
            return sink.write(streamStart, sizeof streamStart - 1);
          }
          const auto now = CaptureClock::now();
          if (now >= watch->stateDue) {
            watch->stateDue = now + stateEventGap;
            const LinkView link = settings_.linkView ? settings_.linkView() : LinkView{};
            const std::string text = stateEvent(link, feed_.framesPerSecond());
            return sink.write(text.data(), text.size());
          }
          const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(watch->stateDue - now);
          const LiveFeed::Update update = feed_.nextUpdate(watch->seen, wait);
          if (feed_.stopped()) return false;
          if (update.number == watch->seen || !update.event) return true;
          watch->seen = update.number;
          // A write that cannot finish within the write timeout (a watcher who stopped reading) fails,
          // and the library then closes the connection.
          return sink.write(update.event->data(), update.event->size());
        },
        [this](bool) { feed_.watcherLeft(); });
  });

  const ServeAddress& where = settings.address;
  const int bound = where.port == 0 ? server.bind_to_any_port(where.host)
                                    : (server.bind_to_port(where.host, where.port) ? where.port : -1);
  if (bound < 0) {
    error = "cannot serve at " + serveUrl(where.host, where.port, "") +
            ": the port is in use, or the address is not one of this computer's";
    server_.reset();
    return false;
  }
  widenListenQueue(*listening);
  port_ = bound;
  listenerEnded_ = false;
  listener_ = std::thread([this, &server] {
    server.listen_after_bind();
    listenerEnded_ = true;
  });
  return true;
}

void WebServer::stop() {
  if (!server_) return;
  feed_.stop();
  // The library's stop is only honoured once it is listening.
  while (!server_->is_running() && !listenerEnded_) std::this_thread::sleep_for(1ms);
  server_->stop();
  if (listener_.joinable()) listener_.join();
  server_.reset();
}
