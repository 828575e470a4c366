#include "text/user_message.h"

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
  va_copy(again, args);
  // The console gets the line through the same call as ever: on Windows the C runtime's printf
  // family is also what writes standard error through at once.
  std::vfprintf(stream, format, args);
  va_end(args);
  if (auto* listener = messageListener.load(std::memory_order_acquire)) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, again);
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    listener(text.c_str());
  }
  va_end(again);
}

void setUserMessageListener(void (*listener)(const char* line)) {
  messageListener.store(listener, std::memory_order_release);
}
