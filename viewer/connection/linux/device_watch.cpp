// Linux: inotify watches on the folders that hold the names on the way to the device, each
// followed up the path as folders on it go and come, and an eventfd that ends the watcher. The
// folders are worked out again at every change: a link made anew may lead somewhere else.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "link/device_identity.h"
#include "viewer/connection/device_sign_pacing.h"
#include "viewer/connection/device_watch.h"
#include "viewer/connection/linux/watch_thread.h"
#include "viewer/connection/reconnect_rule.h"

namespace {

namespace fs = std::filesystem;

// A device node or a link to one appearing (made, or renamed into place), its rights being set
// once it is there, and the watched folder itself going away.
constexpr std::uint32_t folderChanges =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

WatchThread watcher;

// The folders of the names on the way to the device, each watched once.
class FolderWatches {
 public:
  FolderWatches(std::string name, std::vector<std::string> earlierNames)
      : name(std::move(name)), earlierNames(std::move(earlierNames)) {}

  // False (errno set) when a name has no folder on the way up that can be watched.
  bool follow() {
    std::vector<std::string> names = earlierNames;
    const std::vector<std::string> now = namesWorthWatching(identifyDevice(name));
    names.insert(names.end(), now.begin(), now.end());
    names.push_back(name);
    std::map<fs::path, int> wanted;
    for (const std::string& each : names) {
      const fs::path nearest = nearestFolder(each);
      if (wanted.count(nearest) != 0) continue;
      int watch = -1;
      fs::path folder = nearest;
      for (; (watch = inotify_add_watch(watcher.changes(), folder.c_str(), folderChanges)) < 0;
           folder = folder.parent_path())
        if (!folder.has_relative_path()) return false;
      wanted[nearest] = watch;
    }
    // One folder under two names is one watch: it goes only when no name needs it.
    std::set<int> kept;
    for (const auto& [folder, watch] : wanted) kept.insert(watch);
    for (const auto& [folder, watch] : watched)
      if (kept.count(watch) == 0) inotify_rm_watch(watcher.changes(), watch);
    watched = std::move(wanted);
    return true;
  }

 private:
  std::string name;
  std::vector<std::string> earlierNames;
  std::map<fs::path, int> watched;
};

void drainChanges() {
  alignas(inotify_event) char buffer[4096];
  while (read(watcher.changes(), buffer, sizeof buffer) > 0) {
  }
}

void watchUntilStopped(FolderWatches folderWatches) {
  // The first sign waits for its turn (see timeBeforeNextSign); a change in a folder is a sign at
  // once.
  bool firstSignDue = true;
  for (;;) {
    int waitMs = -1;
    if (firstSignDue) {
      waitMs = static_cast<int>(timeBeforeNextSign().count());
      if (waitMs == 0) {
        giveDeviceSign();
        firstSignDue = false;
        waitMs = -1;
      }
    }
    const WatchThread::Woken woken = watcher.wait(waitMs);
    if (woken == WatchThread::Woken::stopped) return;
    if (woken == WatchThread::Woken::changed) {
      drainChanges();
      // A folder that went or came on the way, or a link that leads elsewhere now: without a watch
      // the device could never be seen.
      if (!folderWatches.follow()) return;
      giveDeviceSign();
      firstSignDue = false;
    }
  }
}

}  // namespace

bool startDeviceWatch(const std::string& name, const std::vector<std::string>& earlierNames) {
  stopDeviceWatch();
  if (!watcher.open()) return false;
  FolderWatches folderWatches(name, earlierNames);
  if (!folderWatches.follow()) {
    watcher.stop();
    return false;
  }
  watcher.start(watchUntilStopped, std::move(folderWatches));
  return true;
}

void stopDeviceWatch() {
  watcher.stop();
  forgetDeviceSign();
}

bool deviceWatchRunning() { return watcher.running(); }

bool takeDeviceSign() { return takeGivenDeviceSign(); }
