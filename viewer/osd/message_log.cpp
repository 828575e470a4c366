/*
 * Keeps the newest lines in one queue behind one mutex: writers append and trim it, and the reader
 * drops expired lines before copying the texts out.
 */
#include "viewer/osd/message_log.h"

#include <deque>
#include <mutex>

#include "viewer/process/main_thread_wakeup.h"

namespace {

struct LoggedMessage {
  std::chrono::steady_clock::time_point when;
  std::string text;
};

std::mutex lock;
std::deque<LoggedMessage> recent;  // newest last, never more than shownMessages

}  // namespace

void logMessage(const std::string& line) {
  {
    std::lock_guard guard(lock);
    recent.push_back({std::chrono::steady_clock::now(), line});
    if (recent.size() > shownMessages) recent.pop_front();
  }
  // Called after the lock is released, so a reader woken at once does not wait for this writer.
  requestMainThreadWakeUp();
}

std::vector<std::string> messagesToShow(std::chrono::steady_clock::time_point now) {
  std::lock_guard guard(lock);
  while (!recent.empty() && now - recent.front().when >= messageShowTime) recent.pop_front();
  std::vector<std::string> shown;
  shown.reserve(recent.size());
  for (const LoggedMessage& message : recent) shown.push_back(message.text);
  return shown;
}
