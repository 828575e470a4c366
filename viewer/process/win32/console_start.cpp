#include "viewer/process/console_start.h"

#include <windows.h>

#include <cstdio>

namespace {

// A stream the starter redirected (to a file or a pipe) keeps its handle; only one that leads
// nowhere goes to the console.
bool leadsNowhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

void reopenOnConsole(DWORD which, std::FILE* stream, const char* device, const char* mode) {
  if (!leadsNowhere(which)) return;
  if (std::freopen(device, mode, stream)) setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOLBF, BUFSIZ);
}

}  // namespace

bool joinStartingConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Attached already: the console was handed down (Wine gives a console program's children its
    // console). Any other reason (ERROR_INVALID_HANDLE) means no console started the program.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  reopenOnConsole(STD_INPUT_HANDLE, stdin, "CONIN$", "r");
  reopenOnConsole(STD_OUTPUT_HANDLE, stdout, "CONOUT$", "w");
  reopenOnConsole(STD_ERROR_HANDLE, stderr, "CONOUT$", "w");
  return true;
}
