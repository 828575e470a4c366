#include "text/user_message.h"

#include <atomic>
#include <cstdarg>
#include <string>

namespace {

std::atomic<void (*)(const char*)> messageListener{nullptr};

std::string formatted(const char* format, va_list args) {
  va_list measuring;
  va_copy(measuring, args);
  const int size = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (size <= 0) return "";
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// The line as said, escaped but for the newlines that end it; `shown` gets it without them.
std::string lineOf(const std::string& text, std::string* shown = nullptr) {
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '\n') --body;
  std::string line = escapedControls(std::string_view(text).substr(0, body));
  if (shown) *shown = line;
  return line + text.substr(body);
}

void appendEscape(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 0xF];
}

}  // namespace

std::string escapedControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendEscape(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls, CSI (U+009B) among them.
      appendEscape(out, byte);
      appendEscape(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += text[i];
    }
  }
  return out;
}

void tellUser(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  std::string shown;
  // The console gets the line through the printf family as ever: on Windows the C runtime's is
  // also what writes standard error through at once.
  std::fprintf(stream, "%s", lineOf(text, &shown).c_str());
  if (auto* listener = messageListener.load(std::memory_order_acquire)) listener(shown.c_str());
}

void printLine(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  std::fprintf(stream, "%s", lineOf(text).c_str());
}

void setUserMessageListener(void (*listener)(const char* line)) {
  messageListener.store(listener, std::memory_order_release);
}
