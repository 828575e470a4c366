#include "x_window.h"

#include <X11/Xlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  const std::string withDisplay = "DISPLAY=" + testDisplay() + " " + command;
  FILE* pipe = popen(withDisplay.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The next whitespace-separated header field of a PPM, skipping '#' comments (convert puts the
// window's name in one).
std::string ppmField(const std::string& data, std::size_t& at) {
  for (;;) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at >= data.size() || data[at] != '#') break;
    while (at < data.size() && data[at] != '\n') ++at;
  }
  const std::size_t start = at;
  while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
  return data.substr(start, at - start);
}

// A binary PPM ("P6 width height 255" then RGB triples) as convert writes it.
std::optional<Screenshot> parsePpm(const std::string& data) {
  std::size_t at = 0;
  const std::string magic = ppmField(data, at);
  const int width = std::atoi(ppmField(data, at).c_str());
  const int height = std::atoi(ppmField(data, at).c_str());
  const int maxValue = std::atoi(ppmField(data, at).c_str());
  const std::size_t start = at + 1;  // one whitespace byte ends the header
  if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return std::nullopt;
  if (data.size() < start + static_cast<std::size_t>(width) * height * 3) return std::nullopt;
  Screenshot shot{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
    const auto* rgb = reinterpret_cast<const unsigned char*>(data.data() + start + i * 3);
    shot.pixels[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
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
    const CommandResult found = runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    if (found.status == 0 && !trimmed(found.output).empty()) return std::stoul(trimmed(found.output));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string windowCaption(XWindowId window) {
  return trimmed(runCommand("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null").output);
}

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
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

std::optional<Screenshot> screenshotOf(XWindowId window) {
  // The full path: another program named convert may come first on PATH.
  const CommandResult shot =
      runCommand("xwd -silent -id " + std::to_string(window) + " 2>/dev/null | /usr/bin/convert xwd:- -depth 8 ppm:-");
  if (shot.status != 0) return std::nullopt;
  return parsePpm(shot.output);
}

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
