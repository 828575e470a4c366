// The file operations of the capture writers, which the system provides differently: creating a
// file that must not exist yet, writing at an offset, and publishing a finished file under the
// first free name so that no crash leaves half a file under it and no file is ever overwritten.
// Every failure gives the system's reason as text; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "name", or "folder/name"; the folder empty for the current one.
std::string pathIn(const std::string& folder, const std::string& name);

// A descriptor for writing, or -1 with `error` set. Without `replace` a file that exists is an
// error, and only a file this call created is ever written.
int createFile(const std::string& path, bool replace, std::string& error);

// The first of stem + extension, stem-2 + extension, stem-3 + extension ... that does not exist,
// created; -1 with `error` when none can be.
int createFirstFreeFile(const std::string& stem, const std::string& extension, std::string& chosen, std::string& error);

bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size, std::string& error);
// Best effort: what lies past `size` goes.
void truncateTo(int fd, std::uint64_t size);
bool closeFile(int fd, std::string& error);

bool fileExists(const std::string& path);

// Makes `folder` (its parent must exist) unless it is there already.
bool makeFolder(const std::string& folder, std::string& error);

// Flushes to the disk what has been written to the files in `folder`, so that a batch of pending
// files can be published without a flush each. Where the system has no such call (Windows),
// nothing: there every file is flushed as it is published.
bool syncFolderFiles(const std::string& folder, std::string& error);

// A file being written in `folder` under a temporary name, then published under a free name.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();  // a file never published is removed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool create(const std::string& folder, std::string& error);
  bool write(const void* data, std::size_t size, std::string& error);
  // Flushes it to the disk and gives it the first free name of stem + extension, stem-2 +
  // extension ...; the temporary name goes.
  bool publish(const std::string& stem, const std::string& extension, std::string& chosen, std::string& error);
  // Gives it exactly the name `path`, never over a file that is there (`taken` is then set and
  // the file stays pending, to be published under another name). After syncFolderFiles.
  bool publishSyncedAs(const std::string& path, bool& taken, std::string& error);

 private:
  int fd = -1;
  std::string temporaryPath;
};
