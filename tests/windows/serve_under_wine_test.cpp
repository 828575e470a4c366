// --serve in the Windows build under Wine: its page and /frame.png answer over loopback through
// Winsock, and the picture is the window's, read back by Pillow.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <poll.h>

#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/window_captions.h"
#include "tools/wire_frame.h"
#include "window_test_fixture.h"
#include "wine_viewer.h"

namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// The answer to a GET of `target` on a kept-alive connection; nothing when it fails.
std::optional<http::response<http::string_body>> fetch(tcp::socket& connection, const std::string& target) {
  boost::beast::error_code error;
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1");
  http::write(connection, request, error);
  if (error) return std::nullopt;
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(connection, buffer, response, error);
  if (error) return std::nullopt;
  return response;
}

// Seconds from now until the server closes `connection`; -1 when it answers or is still open
// after `most`.
double secondsUntilClosed(tcp::socket& connection, std::chrono::seconds most) {
  const auto start = std::chrono::steady_clock::now();
  pollfd waiting{connection.native_handle(), POLLIN, 0};
  if (poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(most).count())) != 1) return -1;
  char byte;
  boost::beast::error_code error;
  if (connection.read_some(boost::asio::buffer(&byte, 1), error) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class WineServeTest : public WineViewerTest {
 protected:
  // The port of the start line, "Serving COM1 at http://127.0.0.1:PORT/"; 0 when none comes.
  int servedPort() {
    const std::regex startLine(R"(Serving COM1 at http://127\.0\.0\.1:(\d+)/\r?\n)");
    const auto until = std::chrono::steady_clock::now() + 30s;
    std::smatch found;
    std::string output;
    while (!std::regex_search(output = process->standardOutput(), found, startLine)) {
      if (std::chrono::steady_clock::now() > until) return 0;
      std::this_thread::sleep_for(20ms);
    }
    return std::stoi(found[1]);
  }

  DeviceSide device;
  WinePort port{1, terminalPathOf(device)};
  TempDir folder;
  ScreenModel model;
};

TEST_F(WineServeTest, ThePageAndTheCurrentPictureAnswer) {
  start({"--port", "1", "--serve", "0"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  // A few dozen codes: Wine's serial layer is slow.
  const auto codes = patternCodes(16 * 8, 3);
  ASSERT_TRUE(device.send(wireFrame(16, 8, codes)));
  model.feed(16, 8, codes);
  ASSERT_EQ(waitUntilWindowShows(model.pixels), "");

  const int served = servedPort();
  ASSERT_NE(served, 0) << "no start line in: " << process->standardOutput();
  boost::asio::io_context context;
  tcp::socket connection(context);
  boost::beast::error_code connectError;
  connection.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(served)),
                     connectError);
  ASSERT_FALSE(connectError) << "cannot connect: " << connectError.message();
  const auto page = fetch(connection, "/");
  ASSERT_TRUE(page) << "no answer for /";
  EXPECT_EQ(page->result_int(), 200u);
  EXPECT_NE(page->body().find("<title>" + productName + "</title>"), std::string::npos);

  // On the same connection, kept alive.
  const auto picture = fetch(connection, "/frame.png");
  ASSERT_TRUE(picture) << "no answer for /frame.png";
  EXPECT_EQ(picture->result_int(), 200u);
  const std::string path = folder / "frame.png";
  std::ofstream(path, std::ios::binary) << picture->body();
  std::string error;
  const auto frames = decodePictures(path, error);
  ASSERT_TRUE(frames) << error;
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(differences(Screenshot{(*frames)[0].width, (*frames)[0].height, (*frames)[0].pixels}, model.pixels), "");

  // Half a request, never ended: Winsock's waits end at the server's 10 s limit, counted from the
  // last answer.
  boost::asio::write(connection, boost::asio::buffer(std::string_view("GET / HTTP/1.1\r\n")));
  const double closedAfter = secondsUntilClosed(connection, 20s);
  EXPECT_GE(closedAfter, 9.5);
  EXPECT_LE(closedAfter, 15);
}

}  // namespace

namespace {

// How much of each watcher's stream has come: its answer's status line and a first state event.
bool everyStreamStarted(std::vector<tcp::socket>& watchers, std::chrono::seconds most) {
  std::vector<std::string> received(watchers.size());
  std::vector<pollfd> waiting;
  for (auto& watcher : watchers) waiting.push_back({watcher.native_handle(), POLLIN, 0});
  const auto until = std::chrono::steady_clock::now() + most;
  std::size_t started = 0;
  while (started < watchers.size() && std::chrono::steady_clock::now() < until) {
    if (poll(waiting.data(), waiting.size(), 100) <= 0) continue;
    for (std::size_t n = 0; n < watchers.size(); ++n) {
      if ((waiting[n].revents & POLLIN) == 0 || waiting[n].fd < 0) continue;
      char chunk[4096];
      boost::beast::error_code error;
      const std::size_t got = watchers[n].read_some(boost::asio::buffer(chunk), error);
      if (error) return false;
      received[n].append(chunk, got);
      if (received[n].starts_with("HTTP/1.1 200") && received[n].find("event: state") != std::string::npos) {
        waiting[n].fd = -1;
        ++started;
      }
    }
  }
  return started == watchers.size();
}

}  // namespace

TEST_F(WineServeTest, AHundredWatchersAreServedWhileASlowConnectionIsCut10SAfterItsAccept) {
  start({"--port", "1", "--serve", "0"});
  if (HasFatalFailure()) return;
  const int served = servedPort();
  ASSERT_NE(served, 0) << "no start line in: " << process->standardOutput();
  const tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(served));
  boost::asio::io_context context;

  tcp::socket slow(context);
  slow.connect(server);
  const auto slowSince = std::chrono::steady_clock::now();
  std::vector<tcp::socket> watchers;
  for (int n = 0; n < 100; ++n) {
    tcp::socket& watcher = watchers.emplace_back(context);
    boost::beast::error_code error;
    watcher.connect(server, error);
    ASSERT_FALSE(error) << "watcher " << n << ": " << error.message();
    boost::asio::write(watcher, boost::asio::buffer(std::string_view("GET /events HTTP/1.1\r\nHost: x\r\n\r\n")));
  }
  EXPECT_TRUE(everyStreamStarted(watchers, 10s));

  // A header byte a second from the accept on: its head is never whole in time.
  const std::string_view head = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaa\r\n\r\n";
  double closedAfter = -1;
  for (std::size_t sent = 0; sent < head.size() && closedAfter < 0; ++sent) {
    boost::beast::error_code error;
    boost::asio::write(slow, boost::asio::buffer(head.substr(sent, 1)), error);
    if (!error && secondsUntilClosed(slow, 1s) < 0) continue;
    closedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - slowSince).count();
  }
  EXPECT_GE(closedAfter, 9.5);
  EXPECT_LE(closedAfter, 12);
}
