/*
 * The path is checked, opened and checked again, then the first bytes choose between the PNG and
 * PPM readers. Every failure comes back as a result carrying a message.
 */
#include "tools/image_file.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "tools/png_reader.h"
#include "tools/ppm_reader.h"

namespace {

// Plain-text PPM at the largest allowed size stays well under this.
constexpr long maxPpmFileBytes = 1L << 30;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Call this straight after the failing call, before anything else can change errno.
ImageResult systemError() { return ImageResult::failure(std::strerror(errno)); }

ImageResult readPpmFile(std::FILE* file, long size) {
  if (size > maxPpmFileBytes) return ImageResult::failure("PPM file too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return ImageResult::failure("read error");
  return parsePpm(bytes);
}

}  // namespace

ImageResult loadImageFile(const std::string& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return systemError();
  if (!S_ISREG(before.st_mode)) return ImageResult::failure("not a regular file");

  FilePtr file(std::fopen(path.c_str(), "rbe"));
  if (!file) return systemError();
  // The path may name something else by the time it is opened, so the open file itself is checked,
  // and its size is the one used.
  struct stat opened {};
  if (::fstat(fileno(file.get()), &opened) != 0) return systemError();
  if (!S_ISREG(opened.st_mode)) return ImageResult::failure("not a regular file");

  std::array<std::uint8_t, 8> magic{};
  const std::size_t got = std::fread(magic.data(), 1, magic.size(), file.get());
  // The chosen reader needs the file from its start, signature included.
  std::rewind(file.get());
  // A file shorter than eight bytes fills only part of the array, so only the bytes read are
  // compared.
  if (hasPngSignature(std::span(magic).first(got))) return readPng(file.get());
  if (got >= 2 && magic[0] == 'P' && (magic[1] == '6' || magic[1] == '3'))
    return readPpmFile(file.get(), opened.st_size);
  return ImageResult::failure("not a PNG or PPM (P6/P3) image");
}
