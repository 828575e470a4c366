#include "capture/capture_file.h"
#include "capture/file_call_time.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// The descriptors are the C runtime's, each over a handle this file opened itself: the callers
// keep the plain `int` they have on Linux, and every operation goes to the handle underneath.

namespace {

constexpr int mostNameTries = 10000;

// The system's own sentence, without the full stop and line break Windows ends it with.
std::string systemMessage(DWORD code) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  if (length == 0) return "system error " + std::to_string(code);
  return std::string(text, length);
}

std::string reasonFor(const std::string& path, DWORD code) { return path + ": " + systemMessage(code); }

// Names come from the command line and the C runtime's narrow calls, both in the ANSI code page.
std::wstring wide(const std::string& path) {
  if (path.empty()) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), result.data(), length);
  return result;
}

bool nameTaken(DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

std::string numberedName(const std::string& stem, const std::string& extension, int n) {
  return stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
}

// Readers may look at a recording while it grows; nobody else writes to it or deletes it.
HANDLE openHandle(const std::string& path, DWORD disposition) {
  return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// -1 with `code` set when the runtime has no descriptor left; the handle is closed then.
int descriptorFor(HANDLE handle, DWORD& code) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    code = ERROR_TOO_MANY_OPEN_FILES;
  }
  return fd;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

std::string pathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
}

int createFile(const std::string& path, bool replace, std::string& error) {
  const HANDLE handle = openHandle(path, replace ? CREATE_ALWAYS : CREATE_NEW);
  DWORD code = GetLastError();
  if (handle == INVALID_HANDLE_VALUE) {
    error = reasonFor(path, code);
    return -1;
  }
  const int fd = descriptorFor(handle, code);
  if (fd < 0) error = reasonFor(path, code);
  return fd;
}

int createFirstFreeFile(const std::string& stem, const std::string& extension, std::string& chosen,
                        std::string& error) {
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = numberedName(stem, extension, n);
    const HANDLE handle = openHandle(chosen, CREATE_NEW);
    DWORD code = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = descriptorFor(handle, code);
      if (fd < 0) error = reasonFor(chosen, code);
      return fd;
    }
    if (!nameTaken(code)) {
      error = reasonFor(chosen, code);
      return -1;
    }
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return -1;
}

bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size, std::string& error) {
  const FileCallTimer timed;
  const HANDLE handle = handleOf(fd);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // On a handle opened for synchronous use the offset in OVERLAPPED is where the write goes,
    // as pwrite's is.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, want, &written, &at)) {
      error = systemMessage(GetLastError());
      return false;
    }
    // Nothing written and no error: the disk has no room left, as pwrite's 0 means on Linux.
    if (written == 0) {
      error = systemMessage(ERROR_DISK_FULL);
      return false;
    }
    bytes += written;
    offset += written;
    size -= written;
  }
  return true;
}

void truncateTo(int fd, std::uint64_t size) {
  const HANDLE handle = handleOf(fd);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) SetEndOfFile(handle);
}

bool closeFile(int fd, std::string& error) {
  if (_close(fd) == 0) return true;
  error = std::strerror(errno);
  return false;
}

bool fileExists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool makeFolder(const std::string& folder, std::string& error) {
  const std::wstring name = wide(folder);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (CreateDirectoryW(name.c_str(), nullptr)) return true;
  error = reasonFor(folder, GetLastError());
  return false;
}

// Windows cannot flush a folder's files in one call: each is flushed as it is published instead.
bool syncFolderFiles(const std::string&, std::string&) { return true; }

PendingFile::~PendingFile() {
  if (fd >= 0) _close(fd);
  if (!temporaryPath.empty()) DeleteFileW(wide(temporaryPath).c_str());
}

bool PendingFile::create(const std::string& folder, std::string& error) {
  // Unique within the process by the counter, against other processes by the process id; a name
  // someone else has anyway is skipped, never opened.
  static std::atomic<unsigned> created{0};
  const std::string where = folder.empty() ? "." : folder;
  for (int tries = 0; tries < mostNameTries; ++tries) {
    const std::string path =
        pathIn(folder, ".morqa-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(created.fetch_add(1, std::memory_order_relaxed)) + ".part");
    const HANDLE handle = openHandle(path, CREATE_NEW);
    DWORD code = GetLastError();
    if (handle == INVALID_HANDLE_VALUE) {
      if (nameTaken(code)) continue;
      error = reasonFor(where, code);
      return false;
    }
    fd = descriptorFor(handle, code);
    if (fd < 0) {
      DeleteFileW(wide(path).c_str());
      error = reasonFor(where, code);
      return false;
    }
    temporaryPath = path;
    return true;
  }
  error = where + ": no free temporary name";
  return false;
}

bool PendingFile::publish(const std::string& stem, const std::string& extension, std::string& chosen,
                          std::string& error) {
  const FileCallTimer timed;
  const bool flushed = FlushFileBuffers(handleOf(fd));
  const DWORD flushCode = GetLastError();
  const bool closed = _close(fd) == 0;
  fd = -1;
  if (!flushed || !closed) {
    error = flushed ? temporaryPath + ": " + std::strerror(errno) : reasonFor(temporaryPath, flushCode);
    return false;
  }
  // Without MOVEFILE_REPLACE_EXISTING a move never replaces a file: a name taken meanwhile is
  // refused and the next one tried.
  const std::wstring from = wide(temporaryPath);
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = numberedName(stem, extension, n);
    if (MoveFileExW(from.c_str(), wide(chosen).c_str(), MOVEFILE_WRITE_THROUGH)) {
      temporaryPath.clear();
      return true;
    }
    const DWORD code = GetLastError();
    if (!nameTaken(code)) {
      error = reasonFor(chosen, code);
      return false;
    }
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return false;
}

bool PendingFile::publishSyncedAs(const std::string& path, bool& taken, std::string& error) {
  const FileCallTimer timed;
  taken = false;
  if (fd >= 0) {
    const bool flushed = FlushFileBuffers(handleOf(fd));
    const DWORD flushCode = GetLastError();
    const bool closed = _close(fd) == 0;
    fd = -1;
    if (!flushed || !closed) {
      error = flushed ? temporaryPath + ": " + std::strerror(errno) : reasonFor(temporaryPath, flushCode);
      return false;
    }
  }
  if (MoveFileExW(wide(temporaryPath).c_str(), wide(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    temporaryPath.clear();
    return true;
  }
  const DWORD code = GetLastError();
  taken = nameTaken(code);
  error = reasonFor(path, code);
  return false;
}
