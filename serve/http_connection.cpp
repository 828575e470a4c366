/*
 * Reads request heads from one socket and sends the answers. Each wait goes through waitUntil,
 * which cuts it into slices and looks at the stopping flag before each. Bytes the parser did not
 * take stay in pending_, where the next readHead starts before it reads the socket. closeGently
 * comes after the last send, since it ends the sending side.
 */
#include "serve/http_connection.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto stallLimit = 10s;
constexpr auto stopCheckGap = 100ms;
constexpr auto lingerLimit = 2s;
constexpr std::size_t readBytes = 4096;

}  // namespace

HttpConnection::HttpConnection(NativeSocket sock, const std::atomic<bool>& stopping)
    : sock_(sock), stopping_(stopping) {}

HttpConnection::~HttpConnection() { closeSocket(sock_); }

bool HttpConnection::waitUntil(WaitFor what, Clock::time_point deadline) {
  for (;;) {
    if (stopping_) return false;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    // Rounded up: 0.4 ms left waits 1 ms, where rounding down would give slices of 0 and a busy
    // loop until the deadline.
    const auto slice = std::min(std::chrono::ceil<std::chrono::milliseconds>(left), stopCheckGap);
    switch (waitUntilReady(sock_, what, slice)) {
      case Readiness::ready:
        return true;
      case Readiness::failed:
        return false;
      case Readiness::notYet:
        break;
    }
  }
}

HttpConnection::Head HttpConnection::readHead(RequestParser& parser, Clock::time_point deadline) {
  char chunk[readBytes];
  for (;;) {
    if (!pending_.empty()) {
      boost::beast::error_code error;
      const std::size_t used = parser.put(boost::asio::buffer(pending_), error);
      pending_.erase(0, used);
      if (error == http::error::header_limit) return Head::tooLarge;
      // need_more only means the head is still incomplete: the unused bytes stay in pending_ and
      // are parsed again with those that follow.
      if (error && error != http::error::need_more) return Head::malformed;
      if (parser.is_header_done()) return Head::whole;
    }
    if (!waitUntil(WaitFor::reading, deadline)) return Head::ended;
    const std::ptrdiff_t got = receiveSome(sock_, chunk, sizeof chunk);
    if (got == wouldBlock) continue;
    if (got <= 0) return Head::ended;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool HttpConnection::requestLineWhole() const { return pending_.find("\r\n") != std::string::npos; }

bool HttpConnection::send(std::string_view bytes) {
  auto progressed = Clock::now();
  while (!bytes.empty()) {
    const std::ptrdiff_t sent = sendSome(sock_, bytes.data(), bytes.size());
    if (sent == socketFailed) return false;
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      // The stall limit runs from the last bytes accepted, so a long answer to a slow reader may
      // take far more than 10 s in all.
      progressed = Clock::now();
    } else if (!waitUntil(WaitFor::writing, progressed + stallLimit)) {
      return false;
    }
  }
  return true;
}

void HttpConnection::closeGently() {
  endSending(sock_);
  // Fixed once before the loop, so a peer that keeps sending cannot stretch the wait.
  const auto until = Clock::now() + lingerLimit;
  char chunk[readBytes];
  while (waitUntil(WaitFor::reading, until)) {
    const std::ptrdiff_t got = receiveSome(sock_, chunk, sizeof chunk);
    if (got == 0 || got == socketFailed) return;
  }
}
