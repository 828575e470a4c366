// One accepted connection, served by the io_context's threads without a thread of its own: every
// step is an asynchronous read or write on the connection's strand, bounded by a deadline of
// beast::tcp_stream. A request's head must be whole 10 s after the accept, or after the last
// answer of a kept-alive connection, however its bytes come; a head over the limits is refused as
// soon as it passes them (head_scan.h); a write that makes no progress for 10 s ends the
// connection (a watcher who stopped reading). After an answer that closes, the end is sent and
// what the peer still sends is read for a moment, so that it reads the answer rather than a reset.
// A connection over the limit is answered 503 at once and closed. A watcher of the live stream
// is sent the newest events as fast as it reads them (watcher_hub.h).
//
//   std::make_shared<HttpSession>(std::move(socket), place, overLimit)->start(acceptedAt);
#pragma once

#include <utility>  // before Asio, which GCC 12 in C++20 needs

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "serve/head_scan.h"
#include "serve/request_head.h"
#include "serve/site_answers.h"
#include "serve/watcher_hub.h"

// Connections held now: all of them (each a descriptor), and those within the limit.
struct ConnectionCounts {
  std::atomic<int> open{0};
  std::atomic<int> served{0};
};

// What every connection of one server shares.
struct SessionPlace {
  SiteAnswers& site;
  WatcherHub& hub;
  ConnectionCounts& counts;
};

class HttpSession final : public Watcher, public std::enable_shared_from_this<HttpSession> {
 public:
  using Clock = std::chrono::steady_clock;

  // Counted in `place.counts` from here until it is destroyed, which closes the socket.
  HttpSession(boost::asio::ip::tcp::socket socket, SessionPlace& place, bool overLimit);
  ~HttpSession() override;
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  void start(Clock::time_point accepted);

  void offerPicture(Event event) override;
  void offerState(Event event) override;

 private:
  void beginRequest();
  void takeBytes(std::string_view bytes);
  void readMore();
  void send(Reply reply);
  void sent(const boost::system::error_code& error);
  void linger();
  void lingerRead();
  void beginStream();
  void sendNextEvent();
  void watchForLeaving();
  void leave();

  boost::beast::tcp_stream stream_;
  SessionPlace& place_;
  const bool overLimit_;
  std::string pending_;  // read, not yet parsed
  std::optional<RequestParser> parser_;
  HeadScan scan_;
  Reply reply_;
  // The stream's events not yet sent, the newest of each kind, and the one being written.
  bool chunked_ = false;
  bool watching_ = false;
  bool writing_ = false;
  Event start_, state_, picture_, writingEvent_;
  std::string chunkSize_;
  // What the peer sends once nothing more is wanted from it: read, and let go.
  static constexpr std::size_t drainBytes = 256;
  std::unique_ptr<std::array<char, drainBytes>> drain_;
};
