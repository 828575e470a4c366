#include "x_window.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <thread>

#include "tests/support/child_process.h"
#include "tools/ppm_reader.h"

namespace {

// A helper run against the test display through the shell, which finds it on PATH and makes the
// pipelines below.
ProgramRun runCommand(const std::string& command) {
  return runToEnd("/bin/sh", {"-c", command}, {"DISPLAY=" + testDisplay()});
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The PPM convert writes (with the window's name in a comment), read by the simulator's own reader.
std::optional<Screenshot> screenshotFromPpm(const std::string& data) {
  const ImageResult read = parsePpm(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!read.image) return std::nullopt;
  const RgbImage& image = *read.image;
  Screenshot shot{image.width, image.height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(image.width) * image.height)};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      shot.pixels[static_cast<std::size_t>(y) * image.width + x] = image.pixel(x, y);
  return shot;
}

}  // namespace

std::string testDisplay() {
  const char* display = std::getenv("MORQA_TEST_DISPLAY");
  return display ? display : "";
}

std::optional<XWindowId> waitForWindowOf(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    const ProgramRun found = runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    if (found.status == 0 && !trimmed(found.output).empty()) return std::stoul(trimmed(found.output));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string windowCaption(XWindowId window) {
  return trimmed(runCommand("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null").output);
}

// A failed read gives an empty caption, which counts as one more mismatch and is tried again.
std::string waitForCaption(XWindowId window, const std::string& expected, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string caption = windowCaption(window);
  while (caption != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    caption = windowCaption(window);
  }
  return caption;
}

// This Xvfb now and then drops a new client's connection at once (about one in fifty when clients
// come and go quickly, as they do here). A helper that could not reach the display tries again;
// nothing was sent by the attempt that failed.
constexpr int connectionAttempts = 5;

// After the last failed attempt this returns without a report, so a lost key shows only in what
// the window does. The key name reaches the shell unquoted.
void sendKey(XWindowId window, const std::string& action, const std::string& keyName) {
  const std::string command = "xdotool " + action + " --window " + std::to_string(window) + " " + keyName;
  for (int attempt = 0; attempt < connectionAttempts && runCommand(command).status != 0; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void sendCloseRequest(XWindowId window) {
  Display* display = XOpenDisplay(testDisplay().c_str());
  for (int attempt = 1; !display && attempt < connectionAttempts; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    display = XOpenDisplay(testDisplay().c_str());
  }
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // With format 32 Xlib takes the data as longs, even where a long has 64 bits, hence data.l and
  // the cast below.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

std::optional<Screenshot> screenshotOf(XWindowId window) {
  // The full path: another program named convert may come first on PATH.
  const ProgramRun shot =
      runCommand("xwd -silent -id " + std::to_string(window) + " 2>/dev/null | /usr/bin/convert xwd:- -depth 8 ppm:-");
  if (shot.status != 0) return std::nullopt;
  return screenshotFromPpm(shot.output);
}

// `wanted` sees only screenshots that were taken. The result may be empty or still unwanted once
// the limit has passed, so the caller must check it again.
std::optional<Screenshot> waitForScreenshot(XWindowId window, const std::function<bool(const Screenshot&)>& wanted,
                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<Screenshot> shot = screenshotOf(window);
  while (!(shot && wanted(*shot)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shot = screenshotOf(window);
  }
  return shot;
}
