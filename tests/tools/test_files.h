// Real files for the tests: a private folder, and pictures written into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path(const std::string& name) const { return (root / name).string(); }

 private:
  std::filesystem::path root;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

// Writes a PNG through libpng. `format` is one of libpng's PNG_FORMAT_* values and `pixels`
// holds width*height pixels of that format.
void writePng(const std::string& path, int width, int height, std::uint32_t format,
              const std::vector<std::uint8_t>& pixels);
