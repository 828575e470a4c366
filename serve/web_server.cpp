#include "serve/web_server.h"

#include <utility>  // before Asio, which GCC 12 in C++20 needs

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <chrono>
#include <list>
#include <thread>
#include <vector>

#include "serve/access_token.h"
#include "serve/descriptor_budget.h"
#include "serve/http_session.h"
#include "serve/system_sockets.h"
#include "serve/watcher_hub.h"

namespace {

using namespace std::chrono_literals;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

constexpr unsigned mostThreads = 4;
constexpr int listenQueue = 512;
// Small enough that a watcher who stops reading stalls its stream in seconds.
constexpr int sendBufferBytes = 64 * 1024;
// The io_context's own (its event queue, its wake-up, its timers), beside each listening socket.
constexpr int contextDescriptors = 4;
// After an accept that failed for want of descriptors or memory, before the next try.
constexpr auto acceptRetryPause = 100ms;
// The connections within the limit and as many over it, each answered 503 and closed in a second.
constexpr int socketRecords = 2 * mostConnections;

unsigned poolSize() { return std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads); }

// Asio keeps the record it makes for each socket, to reuse for the next one. Made all at once here,
// before any connection, they lie together; made one by one as connections come, each would lie
// between that connection's own allocations and hold their memory pages after they are freed.
void makeSocketRecords(boost::asio::io_context& io, int count) {
  std::vector<tcp::socket> sockets;
  sockets.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    error_code failed;
    sockets.emplace_back(io).open(tcp::v4(), failed);
    if (failed) break;
  }
}

}  // namespace

struct WebServer::Running {
  struct Listener {
    explicit Listener(boost::asio::io_context& io) : acceptor(io), pause(io) {}
    tcp::acceptor acceptor;
    boost::asio::steady_timer pause;
  };

  Running(LiveFeed& feed, const ServeSettings& settings)
      : site(feed, settings), hub(feed, site), place{site, hub, counts}, work(io.get_executor()) {
    hub.run(io);
  }
  // The pool's threads have ended, or never began: the hub's timer and strand go while the
  // io_context is still there, however the server ends (a failed start too).
  ~Running() { hub.stop(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Every address `host` resolves to, on one port; false with `error` set when none can be
  // bound, or when the port is taken on any of them.
  bool listen(const ServeAddress& where, std::string& error);
  void accept(Listener& listener);
  void admit(tcp::socket socket);

  // In this order so that the io_context goes before what its connections use, and after its
  // listening sockets.
  ConnectionCounts counts;
  SiteAnswers site;
  WatcherHub hub;
  SessionPlace place;
  boost::asio::io_context io;
  std::list<Listener> listeners;
  int budget = 0;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::vector<std::thread> pool;
};

bool WebServer::Running::listen(const ServeAddress& where, std::string& error) {
  tcp::resolver resolver(io);
  error_code failed;
  const auto found = resolver.resolve(where.host, std::to_string(where.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, failed);
  if (failed) {
    error = "the name " + where.host + " is not known (" + failed.message() + ")";
    return false;
  }
  unsigned short port = static_cast<unsigned short>(where.port);
  std::vector<tcp::endpoint> bound;
  for (const auto& entry : found) {
    tcp::endpoint endpoint = entry.endpoint();
    if (std::find(bound.begin(), bound.end(), endpoint) != bound.end()) continue;
    // A port chosen by the system for the first address is the one for all of them.
    endpoint.port(port);
    Listener& listener = listeners.emplace_back(io);
    tcp::acceptor& acceptor = listener.acceptor;
    error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) claimPortAlone(acceptor);
    // An IPv6 address is only itself, so that an IPv4 one of the same name binds beside it.
    if (!ec && endpoint.address().is_v6()) acceptor.set_option(boost::asio::ip::v6_only(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(listenQueue, ec);
    if (ec) {
      listeners.pop_back();
      if (ec == boost::asio::error::address_in_use) {
        error = "the port is in use";
        listeners.clear();
        return false;
      }
      // An address of a kind this computer has not (IPv6 turned off) is left out.
      continue;
    }
    port = acceptor.local_endpoint().port();
    bound.push_back(entry.endpoint());
  }
  if (listeners.empty()) {
    error = "the port is in use, or the address is not one of this computer's";
    return false;
  }
  return true;
}

void WebServer::Running::accept(Listener& listener) {
  listener.acceptor.async_accept(boost::asio::make_strand(io), [this, &listener](error_code error, tcp::socket socket) {
    if (error == boost::asio::error::operation_aborted || !listener.acceptor.is_open()) return;
    if (!error) {
      admit(std::move(socket));
      return accept(listener);
    }
    // No descriptor or memory left: the next try waits, rather than spin.
    listener.pause.expires_after(acceptRetryPause);
    listener.pause.async_wait([this, &listener](error_code waited) {
      if (!waited) accept(listener);
    });
  });
}

void WebServer::Running::admit(tcp::socket socket) {
  const auto accepted = HttpSession::Clock::now();
  // Over the descriptor budget there is no room even for an answer.
  if (counts.open.fetch_add(1) >= budget) {
    --counts.open;
    return;
  }
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  socket.set_option(boost::asio::socket_base::send_buffer_size(sendBufferBytes), ignored);
  const bool overLimit = counts.served.fetch_add(1) >= mostConnections;
  if (overLimit) --counts.served;
  std::make_shared<HttpSession>(std::move(socket), place, overLimit)->start(accepted);
}

WebServer::WebServer(LiveFeed& feed) : feed_(feed) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start(const ServeSettings& settings, std::string& error) {
  settings_ = settings;
  const ServeAddress& where = settings.address;
  running_ = std::make_unique<Running>(feed_, settings_);
  std::string why;
  if (!running_->listen(where, why)) {
    running_.reset();
    error = "cannot serve at " + serveUrl(where.host, where.port, "") + ": " + why;
    return false;
  }
  // Reachable from elsewhere is a matter of the addresses bound, whatever the name says.
  reachableFromOthers_ = std::any_of(running_->listeners.begin(), running_->listeners.end(), [](const auto& listener) {
    return !listener.acceptor.local_endpoint().address().is_loopback();
  });
  if (reachableFromOthers_ && settings_.token.empty()) settings_.token = makeAccessToken();
  port_ = running_->listeners.front().acceptor.local_endpoint().port();
  const int limit = descriptorLimit();
  running_->budget = connectionBudget(limit, static_cast<int>(running_->listeners.size()) + contextDescriptors);

  // Where descriptors are counted: Linux, whose reactor the records are; Windows' completion ports
  // keep none.
  if (limit > 0) makeSocketRecords(running_->io, std::min(running_->budget, socketRecords));
  Running& running = *running_;
  feed_.onUpdate([&running](const LiveFeed::Update& update) { running.hub.publish(update); });
  for (auto& listener : running.listeners) running.accept(listener);
  for (unsigned n = poolSize(); n > 0; --n) running.pool.emplace_back([&running] { running.io.run(); });
  return true;
}

void WebServer::stop() {
  if (!running_) return;
  // No update reaches the hub after this.
  feed_.stop();
  feed_.onUpdate(nullptr);
  running_->io.stop();
  for (std::thread& thread : running_->pool) thread.join();
  // The connections the io_context's handlers still hold go with it, and their sockets.
  running_.reset();
}
