/*
 * Makes a uniquely named folder on construction and removes its whole tree on destruction.
 */
#include "tools/support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside `pattern` itself.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
  root = pattern;
}

TempDir::~TempDir() {
  // Keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
