// The file operations of the capture writers, which the system provides differently. A capture
// file is written with no name at all (Linux: O_TMPFILE) or under a temporary one (Windows) and
// is given its name only once it is whole, so that a kill or a full disk never leaves half a file
// under a name: a PNG once it is written, a recording once its first image is. A name is taken
// only where no file is, or, when the user asked to replace one, by a move over it: never by
// writing through it, so a link's target and a hard link's other names are never touched.
// Every failure gives the system's reason as text; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "name", or "folder/name" ("folder\\name" on Windows); the folder empty for the current one.
std::string pathIn(const std::string& folder, const std::string& name);
// The folder a path names its file in; empty for the current one.
std::string folderOf(const std::string& path);

// The path as the system's users write it: with backslashes on Windows, as given on Linux.
std::string systemPath(const std::string& path);

bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size, std::string& error);
// Best effort: what lies past `size` goes.
void truncateTo(int fd, std::uint64_t size);

// Whether two names lead to one file or folder: one thing under two names (a hard link too), or
// the same place once links, "." and ".." are followed, there yet or not.
bool sameFileOrFolder(const std::string& a, const std::string& b);
// Whether the system takes two whole paths for the same name: as spelled on Linux, in any case on
// Windows.
bool samePathName(const std::string& a, const std::string& b);

// Whether anything is there under the name, a dangling link included.
bool fileExists(const std::string& path);
// Why a capture may never be put under this name (a folder, a FIFO, a device or a socket, which
// are refused without being opened), or empty when nothing or a file or a link is there.
std::string notAFileReason(const std::string& path);

// Makes `folder`, and the folders above it that are missing, unless it is there already; a file
// there is a reason. The error names the folder that could not be made, once.
bool makeFolder(const std::string& folder, std::string& error);
// Whether a file can be made in `folder` (the current one when empty), by making one that leaves
// nothing behind.
bool folderTakesFiles(const std::string& folder, std::string& error);

// Flushes to the disk what has been written to the files in `folder`, so that a batch of pending
// files can be published without a flush each (publishFlushedAs). Where the system has no such
// call (Windows) it does nothing, and each file is flushed as it is published instead.
bool syncFolderFiles(const std::string& folder, std::string& error);
extern const bool folderSyncFlushesFiles;

// A capture file being written in a folder before it has a name.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();  // a file never published is gone with it
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool create(const std::string& folder, std::string& error);
  // The descriptor to write at offsets, as long as the object lives; -1 before create().
  int descriptor() const { return fd; }
  bool write(const void* data, std::size_t size, std::string& error);

  // Each flushes what is written to the disk and gives it a name; the file stays open for more.
  // The first free one of stem + extension, stem-2 + extension ... up to a limit:
  bool publishUnderFreeName(const std::string& stem, const std::string& extension, std::string& chosen,
                            std::string& error);
  // Exactly `path`, which must be free:
  bool publishAs(const std::string& path, std::string& error);
  // The same after syncFolderFiles has flushed it; a name that is taken sets `taken`, and the
  // file stays pending, to be published under another.
  bool publishFlushedAs(const std::string& path, bool& taken, std::string& error);
  // `path`, moved over whatever file or link is there:
  bool publishReplacing(const std::string& path, std::string& error);

  bool close(std::string& error);

 private:
  bool flush(std::string& error);
  enum class Naming { Taken, Done, Failed };
  Naming tryName(const std::string& path, bool replace, std::string& error);

  int fd = -1;
  std::uint64_t length = 0;  // written by write()
  std::string folder;
  std::string temporaryPath;  // empty where the file has no name of its own yet
  std::string name;           // once published
  bool published = false;
};

// The whole of `size` bytes as the file `path`, moved over whatever file or link is there, or
// nothing at all: the one-shot files of a run's end (a screen check's pictures and report).
bool writeWholeFileReplacing(const std::string& path, const void* data, std::size_t size, std::string& error);
