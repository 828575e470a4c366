#include "viewer/capturing/pictures_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

std::string picturesFolder() {
  PWSTR wide = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &wide) == S_OK) {
    // The program's file names are in the ANSI code page, as the rest of its paths are.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      folder.resize(size);
      WideCharToMultiByte(CP_ACP, 0, wide, -1, folder.data(), size, nullptr, nullptr);
      folder.resize(size - 1);
    }
  }
  CoTaskMemFree(wide);
  return folder;
}

std::string currentFolder() {
  char folder[MAX_PATH];
  const DWORD size = GetCurrentDirectoryA(sizeof folder, folder);
  return size > 0 && size < sizeof folder ? std::string(folder, size) : std::string();
}
