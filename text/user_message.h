// The lines the program says to its user. Each goes to standard output or standard error exactly
// as printf would write it, and, once the viewer has set a listener, also to the listener (without
// its newline), which shows it in the window. Any thread may say a line; the listener is called on
// the thread that says it, after the line has been written.
#pragma once

#include <cstdio>

// printf-style; `format` ends with "\n" as the console line does.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void tellUser(std::FILE* stream, const char* format, ...);

// Set once, before any thread may say a line; null for none.
void setUserMessageListener(void (*listener)(const char* line));
