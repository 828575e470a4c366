/*
 * Counts descriptors and threads by listing the process's own /proc folders, one entry for each,
 * and makes pixel codes from the seeded byte pattern.
 */
#include "tests/faults/fault_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/link/link_recorder.h"

namespace {

int entriesIn(const char* directory) {
  DIR* listing = opendir(directory);
  // A folder that cannot be opened gives -1, which openDescriptorCount turns into -2.
  if (listing == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(listing);
  return count;
}

}  // namespace

// The listing's own descriptor is one of the entries while it is read.
int openDescriptorCount() { return entriesIn("/proc/self/fd") - 1; }
int threadCount() { return entriesIn("/proc/self/task"); }

std::vector<std::uint8_t> codePattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> codes = patternBytes(size, seed);
  for (std::uint8_t& code : codes) {
    // 0xFF inside the pixels would read as the end byte.
    if (code == 0xFF) code = 0xFE;
  }
  return codes;
}
