/*
 * Formats a message, writes it to the stream, then hands it without trailing line breaks to the
 * listener, if one is set.
 */
#include "capture/user_message.h"

#include <atomic>
#include <cstdarg>
#include <string>

namespace {

std::atomic<void (*)(const char*)> messageListener{nullptr};

}  // namespace

void tellUser(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up `args`, so the writing pass needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A formatting error gives a negative size, which becomes an empty line.
  std::string line(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  std::fputs(line.c_str(), stream);
  if (auto* listener = messageListener.load(std::memory_order_acquire)) {
    while (!line.empty() && line.back() == '\n') line.pop_back();
    listener(line.c_str());
  }
}

void setUserMessageListener(void (*listener)(const char* line)) {
  messageListener.store(listener, std::memory_order_release);
}
