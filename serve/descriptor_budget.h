// How many connections the server may hold at once, from the process's descriptor limit: a share
// is left for the link, the captures' files and the rest of the program (a quarter of the limit,
// at least 64), and the server's own descriptors come out of what remains.
#pragma once

#include <algorithm>
#include <climits>

inline constexpr int leftForOthersAtLeast = 64;

// `limit` 0: no limit known, no budget beyond the connection limit.
constexpr int connectionBudget(int limit, int serversOwn) {
  if (limit <= 0) return INT_MAX;
  return std::max(0, limit - std::max(leftForOthersAtLeast, limit / 4) - serversOwn);
}
