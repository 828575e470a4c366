#include "capture/capture_file.h"
#include "capture/file_call_time.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

// The descriptors are the C runtime's, each over a handle this file opened itself: the callers
// keep the plain `int` they have on Linux, and every operation goes to the handle underneath.

namespace {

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

// Readers may look at a recording while it grows; nobody else writes to it. Sharing delete is what
// lets the file be moved to its name while it is still open for writing.
HANDLE openHandle(const std::string& path, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                     flags, nullptr);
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

std::string orCurrent(const std::string& folder) { return folder.empty() ? "." : folder; }

constexpr const char* temporaryPrefix = ".morqa-";
constexpr const char* temporarySuffix = ".part";

std::uint64_t ticksOf(const FILETIME& time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// A killed run leaves its temporary files, which Windows cannot make without a name. The first
// file a run makes in a folder removes the ones there last written before the run started: never
// a newer one, which a run still going may be writing.
void removeEarlierRunsTemporaryFiles(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> cleaned;
  {
    std::lock_guard guard(lock);
    if (!cleaned.insert(folder).second) return;
  }
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileW(wide(pathIn(folder, std::string(temporaryPrefix) + "*" + temporarySuffix)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ticksOf(found.ftLastWriteTime) < ticksOf(created))
      DeleteFileW((wide(folder.empty() ? "" : pathIn(folder, "")) + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::string pathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const std::string path = systemPath(folder);
  return path.back() == '\\' ? path + name : path + "\\" + name;
}

std::string systemPath(const std::string& path) {
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

bool samePathName(const std::string& a, const std::string& b) {
  const std::wstring wideA = wide(systemPath(a)), wideB = wide(systemPath(b));
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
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

bool fileExists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string notAFileReason(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder";
  return "";
}

bool makeFolder(const std::string& folder, std::string& error) {
  const std::wstring name = wide(folder);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    error = folder + ": not a folder";
    return false;
  }
  if (CreateDirectoryW(name.c_str(), nullptr)) return true;
  DWORD code = GetLastError();
  // A missing parent is made first (an account with no Pictures folder yet); another program that
  // made the folder meanwhile made it for us.
  const std::string parent = folderOf(folder);
  if (code == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != folder) {
    if (!makeFolder(parent, error)) return false;
    if (CreateDirectoryW(name.c_str(), nullptr)) return true;
    code = GetLastError();
  }
  const DWORD now = GetFileAttributesW(name.c_str());
  if (code == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return true;
  error = reasonFor(folder, code);
  return false;
}

bool folderTakesFiles(const std::string& folder, std::string& error) {
  const std::string probe =
      pathIn(folder, std::string(temporaryPrefix) + std::to_string(GetCurrentProcessId()) + "-probe" + temporarySuffix);
  const HANDLE handle = openHandle(probe, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return true;
  }
  error = reasonFor(orCurrent(folder), GetLastError());
  return false;
}

PendingFile::~PendingFile() {
  if (fd >= 0) _close(fd);
  if (!temporaryPath.empty()) DeleteFileW(wide(temporaryPath).c_str());
}

bool PendingFile::create(const std::string& inFolder, std::string& error) {
  folder = inFolder;
  removeEarlierRunsTemporaryFiles(folder);
  // Unique within the process by the counter, against other processes by the process id; a name
  // someone else has anyway is skipped, never opened.
  static std::atomic<unsigned> created{0};
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string path =
        pathIn(folder, temporaryPrefix + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(created.fetch_add(1, std::memory_order_relaxed)) + temporarySuffix);
    const HANDLE handle = openHandle(path, CREATE_NEW);
    DWORD code = GetLastError();
    if (handle == INVALID_HANDLE_VALUE) {
      if (nameTaken(code)) continue;
      error = reasonFor(orCurrent(folder), code);
      return false;
    }
    fd = descriptorFor(handle, code);
    if (fd < 0) {
      DeleteFileW(wide(path).c_str());
      error = reasonFor(orCurrent(folder), code);
      return false;
    }
    temporaryPath = path;
    return true;
  }
  error = orCurrent(folder) + ": no free temporary name";
  return false;
}

// Windows cannot flush a folder's files in one call: each is flushed as it is published instead.
const bool folderSyncFlushesFiles = false;

bool syncFolderFiles(const std::string&, std::string&) { return true; }

bool PendingFile::flush(std::string& error) {
  const FileCallTimer timed;
  if (FlushFileBuffers(handleOf(fd))) return true;
  error = reasonFor(temporaryPath, GetLastError());
  return false;
}

PendingFile::Naming PendingFile::tryName(const std::string& path, bool replace, std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING a move never replaces a file: a name taken meanwhile is
  // refused and the next one tried. With it, a file or link there is replaced, never written.
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(wide(temporaryPath).c_str(), wide(path).c_str(), how)) {
    temporaryPath.clear();
    published = true;
    name = path;
    return Naming::Done;
  }
  const DWORD code = GetLastError();
  if (!replace && nameTaken(code)) return Naming::Taken;
  error = reasonFor(path, code);
  return Naming::Failed;
}

bool PendingFile::close(std::string& error) {
  const int closing = fd;
  fd = -1;
  if (closing >= 0 && _close(closing) != 0) {
    error = (published ? name : orCurrent(folder)) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
