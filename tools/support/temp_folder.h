// The one private folder of the tests, the benchmarks and the simulator's helpers: made fresh
// under the system's temporary folder, removed with all it holds when it goes.
//
//   TempDir folder("morqa-capture");    // /tmp/morqa-capture-XXXXXX; throws when it cannot be made
//   folder.path("shot.png");            // a name inside it, as is folder / "shot.png"
#pragma once

#include <filesystem>
#include <string>

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "morqa-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return root; }
  std::string path(const std::string& name) const { return root + "/" + name; }
  std::string operator/(const std::string& name) const { return path(name); }

 private:
  std::string root;
};
