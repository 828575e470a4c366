/*
 * Holds one list and a flag under one mutex, so several offers before a take collapse into the
 * newest.
 */
#include "viewer/connection/port_list_hand_off.h"

#include <mutex>
#include <utility>

#include "viewer/process/main_thread_wakeup.h"

namespace {

std::mutex guard;
std::vector<PortChoice> latest;
bool changed = false;

}  // namespace

void resetPortList(const std::vector<PortChoice>& now) {
  const std::lock_guard hold(guard);
  latest = now;
  changed = false;
}

void offerPortList(std::vector<PortChoice> now) {
  {
    const std::lock_guard hold(guard);
    if (now == latest) return;
    latest = std::move(now);
    changed = true;
  }
  // Outside the lock, so the woken main thread does not have to wait for it.
  requestMainThreadWakeUp();
}

std::optional<std::vector<PortChoice>> takeChangedPortList() {
  const std::lock_guard hold(guard);
  if (!std::exchange(changed, false)) return std::nullopt;
  return latest;
}
