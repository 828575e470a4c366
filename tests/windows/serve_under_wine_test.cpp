// --serve in the Windows build under Wine: its page and /frame.png answer over loopback through
// Winsock, and the picture is the window's, read back by Pillow.
#include <httplib.h>

#include <fstream>
#include <regex>
#include <thread>

#include "picture_files.h"
#include "pty_device.h"
#include "screen_model.h"
#include "tools/wire_frame.h"
#include "window_test_fixture.h"
#include "wine_viewer.h"

namespace {

using namespace std::chrono_literals;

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

  PtyDevice device;
  WinePort port{1, device.terminalPath()};
  TempDir folder;
  ScreenModel model;
};

TEST_F(WineServeTest, ThePageAndTheCurrentPictureAnswer) {
  start({"--port", "1", "--serve", "0"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(captionOnceItIs("Morqa Screen Capture - Conncted"), "Morqa Screen Capture - Conncted");
  // A few dozen codes: Wine's serial layer is slow.
  const auto codes = patternCodes(16 * 8, 3);
  ASSERT_TRUE(device.send(wireFrame(16, 8, codes)));
  model.feed(16, 8, codes);
  ASSERT_EQ(waitUntilWindowShows(model.pixels), "");

  const int served = servedPort();
  ASSERT_NE(served, 0) << "no start line in: " << process->standardOutput();
  httplib::Client client("127.0.0.1", served);
  client.set_read_timeout(10, 0);
  const auto page = client.Get("/");
  ASSERT_TRUE(page) << "no answer for /";
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>Morqa Screen Capture</title>"), std::string::npos);

  const auto picture = client.Get("/frame.png");
  ASSERT_TRUE(picture) << "no answer for /frame.png";
  EXPECT_EQ(picture->status, 200);
  const std::string path = folder / "frame.png";
  std::ofstream(path, std::ios::binary) << picture->body;
  std::string error;
  const auto frames = decodePictures(path, error);
  ASSERT_TRUE(frames) << error;
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(differences(Screenshot{(*frames)[0].width, (*frames)[0].height, (*frames)[0].pixels}, model.pixels), "");
}

}  // namespace
