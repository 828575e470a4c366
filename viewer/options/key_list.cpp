/*
 * Builds the key list in two passes: the rows are gathered first, the port keys' range leading,
 * because the column's width depends on the widest names among them.
 */
#include "viewer/options/key_list.h"

#include <algorithm>

#include "link/port_keys.h"

std::vector<std::string> keyListLines(bool withPlayback) {
  struct Row {
    std::string names, does;
  };
  std::vector<Row> rows = {
      {"1-" + std::to_string(portKeyCount), "connect to " + portKeyName(1) + " to " + portKeyName(portKeyCount)}};
  for (const KeyBinding& binding : keyBindings)
    if (!binding.names.empty() && (withPlayback || !binding.forPlayback))
      rows.push_back({std::string(binding.names), std::string(binding.does)});
  std::size_t widest = 0;
  for (const Row& row : rows) widest = std::max(widest, row.names.size());
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  // With "Escape" the widest at 6, "d" is followed by 6 spaces and "Escape" by 1.
  for (const Row& row : rows) lines.push_back(row.names + std::string(widest + 1 - row.names.size(), ' ') + row.does);
  return lines;
}
