/*
 * Lets a watcher sleep in one poll call until a watch reports, the stop arrives or the time runs
 * out. open() comes before the thread starts; stop() can be repeated, as closed descriptors become
 * -1.
 */
#include "viewer/connection/linux/watch_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

void closeDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

bool WatchThread::open() {
  changesFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopFd = eventfd(0, EFD_CLOEXEC);
  if (changesFd >= 0 && stopFd >= 0) return true;
  stop();
  return false;
}

WatchThread::Woken WatchThread::wait(int waitMs) const {
  pollfd watched[2] = {{stopFd, POLLIN, 0}, {changesFd, POLLIN, 0}};
  const int ready = poll(watched, 2, waitMs);
  if (ready < 0 && errno != EINTR) return Woken::stopped;
  // Tested before the change, so a stop wins when both are ready. The eventfd is never read and
  // stays readable.
  if (watched[0].revents != 0) return Woken::stopped;
  if (watched[1].revents != 0) return Woken::changed;
  return ready == 0 ? Woken::timedOut : Woken::interrupted;
}

void WatchThread::stop() {
  const int error = errno;
  if (thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
    thread.join();
  }
  // Only after the join, because the thread polls these descriptors.
  closeDescriptor(changesFd);
  closeDescriptor(stopFd);
  errno = error;
}

std::filesystem::path nearestFolder(const std::filesystem::path& name) {
  std::error_code error;
  // With /dev/serial gone, /dev/serial/by-id/x climbs to /dev.
  std::filesystem::path folder = std::filesystem::absolute(name, error).parent_path();
  while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error)) folder = folder.parent_path();
  return folder;
}
