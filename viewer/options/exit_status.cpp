/*
 * Keeps the exit statuses as a constant table whose sentences carry marks, and turns them into
 * text on request. exitStatusTable hands out the entries with their marks still in;
 * exitStatusMeaning swaps the marks for a system's words. exitStatusHelp runs each entry through
 * that before wrapping, so that lines are measured on the final words.
 */
#include "viewer/options/exit_status.h"

#include <string>
#include <utility>

namespace {

// Must be no less than two spaces plus the longest status, or the padding's unsigned subtraction
// in exitStatusHelp would wrap round: "  128+N" takes 7 and leaves 2.
constexpr std::size_t meaningColumn = 9;
constexpr std::size_t helpWidth = 99;

constexpr ExitStatusEntry entries[] = {
    {"0",
     "Escape, the window closed, <requests>, --help or --version; with --no-window, the frames asked for "
     "with --frames written, or <requests> without --frames; with --expect, every reference met."},
    {"1",
     "the display, or with --no-window the port, cannot be opened; or a capture file was not written "
     "whole."},
    {"2",
     "a bad command line (an unknown option, a bad value), a --record name refused (another extension, not a "
     "file, or one that exists without --force), a capture folder that cannot be made or written to, a "
     "--serve address that cannot be listened on (a port in use), or an --expect reference refused (no PNG, "
     "larger than 320x240, or a colour not in the palette)."},
    {"3",
     "with --no-window, the device went away before the frames asked for with --frames (or at all "
     "without --frames)."},
    {"4",
     "with --expect, a reference not met within its --within time, or before a played file ended; the "
     "reference's .actual.png and .diff.png files say what the picture was."},
    {"128+N",
     "with --no-window, <requests> came before the frames asked for with --frames, or before every --expect "
     "reference was met: <statuses>."},
};

}  // namespace

std::span<const ExitStatusEntry> exitStatusTable() { return entries; }

std::string exitStatusMeaning(const ExitStatusEntry& entry, const StopRequestWords& words) {
  std::string text(entry.meaning);
  // The words must not contain their own mark: each search starts again at the front, so the loop
  // ends only once the mark is gone.
  for (const auto& [mark, word] : {std::pair<std::string_view, std::string_view>{"<requests>", words.requests},
                                   std::pair<std::string_view, std::string_view>{"<statuses>", words.statuses}})
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), word);
  return text;
}

std::string exitStatusHelp(const StopRequestWords& words) {
  std::string text =
      "Exit status (when two apply, what ended the run decides: a capture not written whole gives 1\n"
      "only where the run would otherwise give 0):\n";
  for (const ExitStatusEntry& entry : entries) {
    const std::string left = "  " + std::string(entry.status);
    std::string line = left + std::string(meaningColumn - left.size(), ' ');
    // Wrapped at the words, the continuation indented under the first word.
    std::size_t column = line.size();
    const std::string meaning = exitStatusMeaning(entry, words);
    std::string_view rest = meaning;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      // The 1 is the space before the word: at column 90 a word of 8 letters still fits, one of 9
      // moves down. The second test keeps a word too long for any line from leaving an empty line
      // above it.
      if (column + word.size() + 1 > helpWidth && column > meaningColumn) {
        line += '\n';
        line.append(meaningColumn, ' ');
        column = meaningColumn;
      } else if (column > meaningColumn) {
        line += ' ';
        ++column;
      }
      line += word;
      column += word.size();
      // The last word has no space after it; npos + 1 would be 0 and take that word again without
      // end.
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    text += line + "\n";
  }
  return text;
}
