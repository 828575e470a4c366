// The lines the program says to its user. Each goes to standard output or standard error as printf
// would write it, except that control characters are written as escapes (\n, \x1b...): a name
// (a port's path, a file's, a folder's) that holds one can neither break the line nor steer the
// terminal. Once the viewer has set a listener, tellUser's line also goes to the listener
// (without its newline), which shows it in the window. Any thread may say a line; the listener is
// called on the thread that says it, after the line has been written.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// printf-style; `format` ends with "\n" as the console line does.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void tellUser(std::FILE* stream, const char* format, ...);

// The same for the console alone: the lines the window does not show.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void printLine(std::FILE* stream, const char* format, ...);

// `text` with every control character (C0, DEL, and C1 as UTF-8 writes it) as an escape: \n, \r,
// \t, else \xNN for each of its bytes. Everything else, backslashes included, is left as it is.
std::string escapedControls(std::string_view text);

// Set once, before any thread may say a line; null for none.
void setUserMessageListener(void (*listener)(const char* line));
