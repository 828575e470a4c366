// Linux: inotify watches on /dev, /dev/serial and the folders of the MORQA_COM<n> paths and of
// what they lead to, worked out again at every change (a folder made or a link made anew may need
// a watch of its own), and an eventfd that ends the watcher.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "link/port_keys.h"
#include "viewer/connection/linux/watch_thread.h"
#include "viewer/connection/port_list_hand_off.h"
#include "viewer/connection/port_list_watch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A name made, renamed into place or away, or taken off, and the watched folder itself going.
constexpr std::uint32_t folderChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// sysfs may still show a port for a moment after its node has gone from /dev.
constexpr auto secondLook = std::chrono::milliseconds(300);

WatchThread watcher;

// What is watched, and which names in the watched folders matter: in /dev the terminals (tty*)
// and /dev/serial, everything in /dev/serial, and elsewhere only the names on the way to a
// MORQA_COM<n> device. A folder the whole machine's terminals come and go in (/dev/pts) then costs
// nothing for terminals that are not one of them.
struct Watches {
  std::set<fs::path> folders = {"/dev"};
  std::set<std::string> names = {"serial"};
  int serialFolder = -1;

  void addWayTo(const fs::path& name) {
    folders.insert(nearestFolder(name));
    for (const fs::path& part : fs::absolute(name)) names.insert(part.string());
  }
};

Watches watches;

Watches wantedWatches() {
  Watches wanted;
  std::error_code error;
  if (fs::is_directory("/dev/serial", error)) wanted.folders.insert("/dev/serial");
  for (int key = 1; key <= portKeyCount; ++key) {
    const char* chosen = std::getenv(("MORQA_" + portKeyName(key)).c_str());
    if (chosen == nullptr || *chosen == '\0') continue;
    wanted.addWayTo(chosen);
    if (const fs::path target = fs::canonical(chosen, error); !error) wanted.addWayTo(target);
  }
  return wanted;
}

// Adds a watch for each folder that needs one now; inotify gives a folder watched again the same
// watch. Watches of folders no longer needed stay until the watch ends: a change there costs only
// the look at its name.
void follow() {
  watches = wantedWatches();
  for (const fs::path& folder : watches.folders) {
    const int watch = inotify_add_watch(watcher.changes(), folder.c_str(), folderChanges);
    if (folder == "/dev/serial") watches.serialFolder = watch;
  }
}

bool matters(const inotify_event& event) {
  if ((event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 || event.len == 0) return true;
  const std::string name = event.name;
  return event.wd == watches.serialFolder || name.rfind("tty", 0) == 0 || watches.names.count(name) != 0;
}

// Whether any change read matters.
bool takeChanges() {
  bool any = false;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watcher.changes(), buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < got;) {
      // The kernel writes whole events, each aligned for the next.
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      any = any || matters(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  return any;
}

void watchUntilStopped() {
  std::optional<Clock::time_point> lookAgainAt;
  for (;;) {
    int waitMs = -1;
    if (lookAgainAt) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lookAgainAt - Clock::now());
      waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const WatchThread::Woken woken = watcher.wait(waitMs);
    if (woken == WatchThread::Woken::stopped) return;
    if (woken == WatchThread::Woken::changed) {
      if (!takeChanges()) continue;
      follow();
      offerPortList(listPortChoices());
      lookAgainAt = Clock::now() + secondLook;
    } else if (woken == WatchThread::Woken::timedOut && lookAgainAt) {
      offerPortList(listPortChoices());
      lookAgainAt.reset();
    }
  }
}

}  // namespace

bool startPortListWatch(const std::vector<PortChoice>& now) {
  stopPortListWatch();
  resetPortList(now);
  if (!watcher.open()) return false;
  if (inotify_add_watch(watcher.changes(), "/dev", folderChanges) < 0) {
    watcher.stop();
    return false;
  }
  follow();
  watcher.start(watchUntilStopped);
  // A port that came between the listing the main thread has and the first watch.
  offerPortList(listPortChoices());
  return true;
}

void stopPortListWatch() { watcher.stop(); }
