// Which file extension writes which animation format: one line per format.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "capture/animation_file.h"
#include "capture/gif_animation_file.h"

namespace {

struct AnimationFormat {
  std::string_view extension;  // in lower case
  std::unique_ptr<AnimationFile> (*make)();
};

template <typename File>
std::unique_ptr<AnimationFile> make() {
  return std::make_unique<File>();
}

constexpr AnimationFormat formats[] = {
    {".gif", make<GifAnimationFile>},
};

// Only a dot after the last separator counts, so the dot in "clips.old/run" is a folder's and
// picks no format, while "clips.old/Run.GIF" gives ".gif".
std::string lowerCaseExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  // std::tolower is undefined for a negative char, so each byte goes through unsigned char first.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::unique_ptr<AnimationFile> animationFileFor(const std::string& path) {
  const std::string extension = lowerCaseExtension(path);
  // The comparison is exact, so an entry spelled with capitals in the table would never match.
  for (const AnimationFormat& format : formats)
    if (format.extension == extension) return format.make();
  return nullptr;
}

// The first entry is the default. data() ends in a null only because the view covers a whole
// string literal.
const char* defaultAnimationExtension() { return formats[0].extension.data(); }

std::string animationExtensions() {
  std::string list;
  for (const AnimationFormat& format : formats) list += (list.empty() ? "" : ", ") + std::string(format.extension);
  return list;
}
