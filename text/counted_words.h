// A count with its noun as every line the program prints says it: "0 frames", "1 frame",
// "2 frames". Nouns that take "s" only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string counted(std::uint64_t count, std::string_view singular) {
  return std::to_string(count) + " " + std::string(singular) + (count == 1 ? "" : "s");
}
