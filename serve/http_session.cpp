#include "serve/http_session.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <cstdio>

#include "serve/system_sockets.h"

namespace {

using namespace std::chrono_literals;
using boost::system::error_code;

constexpr auto headLimit = 10s;
constexpr auto stallLimit = 10s;
constexpr auto overLimitAnswer = 1s;
constexpr auto lingerLimit = 1s;
constexpr std::size_t readBytes = 4096;
// Far beyond the scan's own limits (head_scan.h): only a head it let through reaches the parser.
constexpr std::uint32_t parserHeadLimit = 64 * 1024;

constexpr char chunkEnd[] = "\r\n";

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, SessionPlace& place, bool overLimit)
    : stream_(std::move(socket)), place_(place), overLimit_(overLimit) {}

HttpSession::~HttpSession() {
  if (watching_) place_.hub.remove(this);
  if (!overLimit_) --place_.counts.served;
  if (--place_.counts.open == 0) returnFreedMemory();
}

void HttpSession::start(Clock::time_point accepted) {
  if (overLimit_) {
    stream_.expires_at(accepted + overLimitAnswer);
    send(place_.site.overLimit());
    return;
  }
  // Slow or idle: the head must be whole within the limit from the accept.
  stream_.expires_at(accepted + headLimit);
  beginRequest();
}

void HttpSession::beginRequest() {
  parser_.emplace();
  parser_->header_limit(parserHeadLimit);
  scan_ = HeadScan();
  // What came after the last head: the next request's first bytes.
  std::string already;
  already.swap(pending_);
  takeBytes(already);
}

void HttpSession::takeBytes(std::string_view bytes) {
  switch (scan_.take(bytes)) {
    case HeadScan::Verdict::targetTooLong:
      return send(place_.site.targetTooLong());
    case HeadScan::Verdict::headersTooLarge:
      return send(place_.site.headersTooLarge());
    case HeadScan::Verdict::arriving:
    case HeadScan::Verdict::ended:
      break;
  }
  pending_.append(bytes);
  if (!pending_.empty()) {
    error_code error;
    const std::size_t used = parser_->put(boost::asio::buffer(pending_), error);
    pending_.erase(0, used);
    if (error == http::error::header_limit) return send(place_.site.headersTooLarge());
    if (error && error != http::error::need_more) return send(place_.site.malformed());
    if (parser_->is_header_done()) return send(place_.site.answer(*parser_));
  }
  readMore();
}

void HttpSession::readMore() {
  auto chunk = std::make_shared<std::array<char, readBytes>>();
  stream_.async_read_some(boost::asio::buffer(*chunk),
                          [self = shared_from_this(), chunk](const error_code& error, std::size_t got) {
                            // The peer closed, or the deadline passed: nothing to answer.
                            if (error) return;
                            self->takeBytes(std::string_view(chunk->data(), got));
                          });
}

void HttpSession::send(Reply reply) {
  reply_ = std::move(reply);
  if (!overLimit_) stream_.expires_after(stallLimit);
  boost::asio::async_write(stream_, boost::asio::buffer(reply_.bytes),
                           [self = shared_from_this()](const error_code& error, std::size_t) { self->sent(error); });
}

void HttpSession::sent(const error_code& error) {
  if (error) return;
  reply_.bytes = std::string();
  switch (reply_.after) {
    case After::next:
      stream_.expires_after(headLimit);
      return beginRequest();
    case After::close:
      return linger();
    case After::stream:
      return beginStream();
  }
}

void HttpSession::linger() {
  error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  // Over the limit, the 503's own second is all the connection gets.
  if (!overLimit_) stream_.expires_after(lingerLimit);
  drain_ = std::make_unique<std::array<char, drainBytes>>();
  lingerRead();
}

void HttpSession::lingerRead() {
  stream_.async_read_some(boost::asio::buffer(*drain_),
                          [self = shared_from_this()](const error_code& error, std::size_t) {
                            if (!error) self->lingerRead();
                          });
}

void HttpSession::beginStream() {
  pending_ = std::string();
  parser_.reset();
  chunked_ = reply_.chunked;
  stream_.expires_never();
  start_ = std::make_shared<const std::string>(SiteAnswers::streamStart());
  watching_ = true;
  place_.hub.add(shared_from_this());
  sendNextEvent();
  watchForLeaving();
}

// A watcher sends nothing more; its end (or anything else it sends) means it has left, and its
// connection goes at once rather than at the next event.
void HttpSession::watchForLeaving() {
  if (!drain_) drain_ = std::make_unique<std::array<char, drainBytes>>();
  // On the socket itself: the stream's deadlines are the writes' alone.
  stream_.socket().async_read_some(boost::asio::buffer(*drain_),
                                   [self = shared_from_this()](const error_code& error, std::size_t) {
                                     if (!error) return self->watchForLeaving();
                                     self->leave();
                                   });
}

void HttpSession::leave() {
  if (!watching_) return;
  watching_ = false;
  error_code ignored;
  stream_.socket().close(ignored);
  place_.hub.remove(this);
}

void HttpSession::offerPicture(Event event) {
  boost::asio::post(stream_.get_executor(), [self = shared_from_this(), event = std::move(event)]() mutable {
    self->picture_ = std::move(event);
    self->sendNextEvent();
  });
}

void HttpSession::offerState(Event event) {
  boost::asio::post(stream_.get_executor(), [self = shared_from_this(), event = std::move(event)]() mutable {
    self->state_ = std::move(event);
    self->sendNextEvent();
  });
}

// On the strand: one event written at a time, the stream's start first, then the newest state and
// the newest picture; those that came meanwhile wait, and newer ones replace them.
void HttpSession::sendNextEvent() {
  if (writing_ || !watching_) return;
  for (Event* next : {&start_, &state_, &picture_}) {
    if (!*next) continue;
    writingEvent_ = std::move(*next);
    next->reset();
    break;
  }
  if (!writingEvent_) return;
  writing_ = true;
  const auto done = [self = shared_from_this()](const error_code& error, std::size_t) {
    self->writing_ = false;
    self->writingEvent_.reset();
    // The watcher left, or stopped reading for the stall limit.
    if (error) return self->leave();
    self->stream_.expires_never();
    self->sendNextEvent();
  };
  stream_.expires_after(stallLimit);
  const std::string& text = *writingEvent_;
  if (!chunked_) return boost::asio::async_write(stream_, boost::asio::buffer(text), done);
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  chunkSize_ = size;
  const std::array<boost::asio::const_buffer, 3> chunk{boost::asio::buffer(chunkSize_), boost::asio::buffer(text),
                                                       boost::asio::buffer(chunkEnd, 2)};
  boost::asio::async_write(stream_, chunk, done);
}
