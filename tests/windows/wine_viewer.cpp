/*
 * Runs a Windows program under Wine as a child process and lets a test judge it from outside, by
 * its window's pixels and caption, its output and its exit status. The start functions that expect
 * a window share one routine, which sets process, programPid and window; the later waits and
 * expectations read these, so a start has to come first. The polling loops stop as soon as they
 * see what they want, so the generous limits cost time only on a slow machine or a failure.
 */
#include "wine_viewer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

// Wine starts a program in about a second on a quiet machine; a loaded one takes far longer.
constexpr auto windowPatience = 60s;
constexpr auto reactionPatience = 20s;

std::string portPath(int number) { return std::string(MORQA_WINE_DIR) + "/ports/com" + std::to_string(number); }

}  // namespace

WinePort::WinePort(int number, const std::string& device) : path(portPath(number)) {
  // Replaced in one step: Wine may look at the path at any moment.
  const std::string temporary = path + ".new";
  // A link left behind by an interrupted run would make symlink fail, since it does not replace an
  // existing name; rename does.
  unlink(temporary.c_str());
  if (symlink(device.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
    ADD_FAILURE() << "cannot point " << path << " at " << device;
}

WinePort::~WinePort() { unlink(path.c_str()); }

std::optional<Screenshot> clientAreaOf(const std::optional<Screenshot>& shot) {
  if (!shot || shot->width < 320 || shot->height < 240) return std::nullopt;
  // The frame has the same width on the left, the right and the bottom; the caption bar is on top.
  const int border = (shot->width - 320) / 2;
  // For a picture of 328 x 270 the border is 4 and the caption bar takes 270 - 240 - 4 = 26 rows,
  // so the client area starts at (4, 26).
  const int top = shot->height - 240 - border;
  // A wide but low picture passes the size test yet has no room for the bottom border: 340 x 245
  // gives 245 - 240 - 10 = -5.
  if (top < 0) return std::nullopt;
  Screenshot client{320, 240, std::vector<std::uint32_t>(320 * 240)};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) client.pixels[y * 320 + x] = shot->at(border + x, top + y);
  return client;
}

void WineViewerTest::SetUp() {
  ASSERT_FALSE(testDisplay().empty()) << "no X server for the window tests: run them through "
                                         "scripts/windows/run-tests.sh (make test-windows)";
}

std::string windowsPathOf(const std::string& path) {
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return "Z:" + windows;
}

pid_t wineProcessOf(const std::string& windowsPath, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline");
      std::string commandLine;
      // The arguments in cmdline are separated by NUL bytes, so this reads the first one alone. A
      // process that ended since the listing leaves the string empty, and the search goes on.
      std::getline(in, commandLine, '\0');
      if (commandLine.rfind(windowsPath, 0) == 0) return std::stoi(name);
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

void WineViewerTest::start(const std::vector<std::string>& arguments) {
  startAndWaitForWindow(MORQA_CAPTURE_EXE, arguments, false);
}

void WineViewerTest::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
  startAndWaitForWindow(program, arguments, false);
}

void WineViewerTest::startFromConsole(const std::vector<std::string>& arguments, const std::string& folder) {
  startAndWaitForWindow(MORQA_CAPTURE_EXE, arguments, true, folder);
}

void WineViewerTest::startAndWaitForWindow(const std::string& program, const std::vector<std::string>& arguments,
                                           bool fromConsole, const std::string& folder) {
  const std::vector<std::string> environment{"MORQA_WINE_DISPLAY=" + testDisplay()};
  std::optional<XWindowId> found;
  // The test X server now and then drops a new connection at once; Wine then rightly finds no
  // display for the window. That says nothing of the program, so it is started again.
  for (int attempt = 0; attempt < 3 && !found; ++attempt) {
    std::vector<std::string> command{MORQA_WINE_DIR};
    // cmd gets Windows paths, and wineProcessOf searches for that same text below. cd needs /d to
    // change the drive too, and && runs the program only if the change succeeded.
    if (fromConsole && !folder.empty())
      command.insert(command.end(), {"cmd", "/c", "cd", "/d", windowsPathOf(folder), "&&", windowsPathOf(program)});
    else if (fromConsole)
      command.insert(command.end(), {"cmd", "/c", windowsPathOf(program)});
    else
      command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    process = std::make_unique<ChildProcess>(MORQA_WINE_RUN, environment, command);
    // From a console the child process is cmd's, so the id of the program itself is looked up; -1
    // after the limit skips the window loop below.
    programPid = fromConsole ? wineProcessOf(windowsPathOf(program), windowPatience) : process->pid();
    const auto deadline = std::chrono::steady_clock::now() + windowPatience;
    // Waiting in slices of 200 ms lets the loop notice an early exit instead of sitting out the
    // minute.
    while (programPid > 0 && !(found = waitForWindowOf(programPid, 200ms)) && !process->hasExited() &&
           std::chrono::steady_clock::now() < deadline) {
    }
    // Only an exit with this message earns another attempt. Any other outcome, such as a program
    // that runs on without a window, leaves the loop so that the assertion reports it.
    if (!found &&
        !(process->hasExited() && process->standardError().find("Couldn't create window") != std::string::npos))
      break;
  }
  ASSERT_TRUE(found) << "no window appeared; standard error: " << process->standardError();
  window = *found;
  // A key sent before the program reads its events can be lost under Wine: the window is not
  // active yet. The port listing comes right before the event loop, and this prefix has ports.
  const auto deadline = std::chrono::steady_clock::now() + windowPatience;
  std::string listing;
  while (((listing = process->standardOutput()).empty() || listing.back() != '\n') &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(listing.empty()) << "the program listed no ports; standard error: " << process->standardError();
}

void WineViewerTest::startWithoutDisplay() {
  process = std::make_unique<ChildProcess>(MORQA_WINE_RUN, std::vector<std::string>{"MORQA_WINE_DISPLAY"},
                                           std::vector<std::string>{MORQA_WINE_DIR, MORQA_CAPTURE_EXE});
}

std::string WineViewerTest::captionOnceItIs(const std::string& expected) {
  return waitForCaption(window, expected, reactionPatience);
}

// A picture that is missing or too small to cut counts as not yet right and is taken again. After
// the limit the last one is compared once more, to tell the test what differs.
std::string WineViewerTest::waitUntilWindowShows(const std::vector<std::uint32_t>& expected) {
  std::optional<Screenshot> client;
  const auto deadline = std::chrono::steady_clock::now() + reactionPatience;
  do {
    client = clientAreaOf(screenshotOf(window));
    if (client && differences(client, expected).empty()) return "";
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return differences(client, expected);
}

std::string WineViewerTest::standardErrorOnceALineIsWritten() {
  const auto deadline = std::chrono::steady_clock::now() + reactionPatience;
  std::string error = process->standardError();
  while ((error.empty() || error.back() != '\n') && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    error = process->standardError();
  }
  return error;
}

void WineViewerTest::expectStillRunning() {
  EXPECT_FALSE(process->waitForExit(1s).has_value())
      << "the program ended; standard error: " << process->standardError();
}

void WineViewerTest::expectExitStatus(int expected) {
  const auto status = process->waitForExit(reactionPatience);
  // This has to be fatal: the next line reads the status, which is empty when the limit has
  // passed.
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, expected) << process->standardError();
}
