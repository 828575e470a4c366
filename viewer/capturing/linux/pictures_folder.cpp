#include "viewer/capturing/pictures_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// xdg-user-dir reads the user's user-dirs.dirs the way the desktop does, and prints $HOME when
// the folder is not set.
std::string fromXdgUserDir() {
  std::FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (!pipe) return {};
  std::string folder;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) folder += chunk;
  const bool answered = pclose(pipe) == 0;
  while (!folder.empty() && folder.back() == '\n') folder.pop_back();
  return answered ? folder : std::string();
}

}  // namespace

std::string picturesFolder() {
  const char* home = std::getenv("HOME");
  std::string folder = fromXdgUserDir();
  if (!folder.empty() && (!home || folder != home)) return folder;
  return home && *home ? std::string(home) + "/Pictures" : std::string();
}

std::string currentFolder() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) ? std::string(folder) : std::string();
}
