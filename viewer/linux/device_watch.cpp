// Linux: an inotify watch on the folder that holds the device, followed up or down the path as
// folders on it go and come, and an eventfd that ends the watcher.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "viewer/device_sign_pacing.h"
#include "viewer/device_watch.h"

namespace {

namespace fs = std::filesystem;

// A device node or a link to one appearing (made, or renamed into place), its rights being set
// once it is there, and the watched folder itself going away.
constexpr std::uint32_t folderChanges =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int changes = -1;    // the inotify descriptor
int stopEvent = -1;  // written once to end the watcher
std::thread watcher;

void closeDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The folder that holds the device, or the nearest one above it that exists: a folder of links
// may go with the last device in it (/dev/serial/by-id does) and come back with the next.
fs::path nearestFolder(const fs::path& device) {
  std::error_code error;
  fs::path folder = fs::absolute(device, error).parent_path();
  while (folder.has_relative_path() && !fs::is_directory(folder, error)) folder = folder.parent_path();
  return folder;
}

// Watches the nearest folder of the device; the new watch replaces the one before it.
class FolderWatch {
 public:
  explicit FolderWatch(fs::path device) : device(std::move(device)) {}

  // False (errno set) when no folder on the way up can be watched.
  bool follow() {
    const fs::path nearest = nearestFolder(device);
    if (watched >= 0 && nearest == folder) return true;
    if (watched >= 0) inotify_rm_watch(changes, watched);
    for (folder = nearest; (watched = inotify_add_watch(changes, folder.c_str(), folderChanges)) < 0;) {
      if (!folder.has_relative_path()) return false;
      folder = folder.parent_path();
    }
    return true;
  }

 private:
  fs::path device;
  fs::path folder;
  int watched = -1;
};

void drainChanges() {
  alignas(inotify_event) char buffer[4096];
  while (read(changes, buffer, sizeof buffer) > 0) {
  }
}

void watchUntilStopped(FolderWatch folderWatch) {
  // The first sign waits for its turn (see timeBeforeNextSign); a change in the folder is a sign
  // at once.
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
    pollfd watched[2] = {{stopEvent, POLLIN, 0}, {changes, POLLIN, 0}};
    if (poll(watched, 2, waitMs) < 0 && errno != EINTR) return;
    if (watched[0].revents != 0) return;
    if (watched[1].revents != 0) {
      drainChanges();
      // A folder that went or came on the way: without a watch the device could never be seen.
      if (!folderWatch.follow()) return;
      giveDeviceSign();
      firstSignDue = false;
    }
  }
}

}  // namespace

bool startDeviceWatch(const std::string& device) {
  stopDeviceWatch();
  changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopEvent = eventfd(0, EFD_CLOEXEC);
  FolderWatch folderWatch(device);
  if (changes < 0 || stopEvent < 0 || !folderWatch.follow()) {
    const int error = errno;
    closeDescriptor(changes);
    closeDescriptor(stopEvent);
    errno = error;
    return false;
  }
  watcher = std::thread(watchUntilStopped, std::move(folderWatch));
  return true;
}

void stopDeviceWatch() {
  if (watcher.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopEvent, &one, sizeof one);
    watcher.join();
  }
  closeDescriptor(changes);
  closeDescriptor(stopEvent);
  forgetDeviceSign();
}

bool deviceWatchRunning() { return watcher.joinable(); }

bool takeDeviceSign() { return takeGivenDeviceSign(); }
