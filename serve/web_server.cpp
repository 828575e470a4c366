#include "serve/web_server.h"

#include <chrono>

#include "serve/http_connection.h"
#include "serve/site_answers.h"

namespace {

using namespace std::chrono_literals;
using Clock = HttpConnection::Clock;

constexpr auto idleLimit = 10s;

}  // namespace

WebServer::WebServer(LiveFeed& feed) : feed_(feed) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start(const ServeSettings& settings, std::string& error) {
  settings_ = settings;
  const ServeAddress& where = settings.address;
  listening_ = listenOn(where.host, where.port);
  if (listening_ == noSocket) {
    error = "cannot serve at " + serveUrl(where.host, where.port, "") +
            ": the port is in use, or the address is not one of this computer's";
    return false;
  }
  waiter_ = std::make_unique<ConnectionWaiter>(listening_);
  if (!waiter_->ready()) {
    waiter_.reset();
    closeSocket(listening_);
    listening_ = noSocket;
    error = "cannot serve at " + serveUrl(where.host, where.port, "") + ": the system gave no event to wait on";
    return false;
  }
  port_ = boundPort(listening_);
  stopping_ = false;
  connections_ = std::make_unique<ConnectionThreads>(mostConnections);
  listener_ = std::thread([this] { acceptConnections(); });
  return true;
}

void WebServer::acceptConnections() {
  for (NativeSocket sock; (sock = waiter_->next()) != noSocket;) {
    connections_->enqueue([this, sock](bool overLimit) {
      HttpConnection connection(sock, stopping_);
      serve(connection, overLimit);
    });
  }
}

void WebServer::serve(HttpConnection& connection, bool overLimit) {
  SiteAnswers site(feed_, settings_, stopping_);
  if (overLimit) {
    if (site.answerOverLimit(connection) == After::closeGently) connection.closeGently();
    return;
  }
  // Slow or idle: the head of each request must be whole within the limit.
  auto deadline = Clock::now() + idleLimit;
  for (;;) {
    RequestParser parser;
    limitHead(parser);
    After after = After::close;
    switch (connection.readHead(parser, deadline)) {
      case HttpConnection::Head::ended:
        return;
      case HttpConnection::Head::tooLarge:
        after = site.answerTooLarge(connection);
        break;
      case HttpConnection::Head::malformed:
        after = site.answerMalformed(connection);
        break;
      case HttpConnection::Head::whole:
        after = site.answer(connection, parser);
        break;
    }
    if (after == After::closeGently) connection.closeGently();
    if (after != After::next) return;
    deadline = Clock::now() + idleLimit;
  }
}

void WebServer::stop() {
  if (!connections_) return;
  feed_.stop();
  stopping_ = true;
  waiter_->stopWaiting();
  if (listener_.joinable()) listener_.join();
  // The connections accepted and not yet served are closed.
  connections_->shutdown();
  connections_.reset();
  waiter_.reset();
  closeSocket(listening_);
  listening_ = noSocket;
}
