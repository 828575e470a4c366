// The exit statuses are listed once (viewer/options/exit_status.h); --help and the man page must say them
// as that list does.
#include "viewer/options/exit_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "viewer/options/command_line.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each ".TP" / ".B status" / text entry of the man page's EXIT STATUS section, its text joined
// into one line with roff's escaped hyphens made plain.
Entries manPageEntries() {
  std::ifstream in(MORQA_MAN_PAGE_PATH);
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH"))
      inSection = line == ".SH EXIT STATUS";
    else if (inSection)
      lines.push_back(line);
  }
  Entries entries;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at] != ".TP" || at + 1 >= lines.size() || !lines[at + 1].starts_with(".B ")) continue;
    std::string text;
    std::size_t next = at + 2;
    for (; next < lines.size() && !lines[next].starts_with("."); ++next)
      text += (text.empty() ? "" : " ") + lines[next];
    entries.emplace_back(lines[at + 1].substr(3), std::regex_replace(text, std::regex(R"(\\-)"), "-"));
    at = next - 1;
  }
  return entries;
}

// The man page is the Linux one, whatever system the test runs on.
Entries tableEntries() {
  Entries entries;
  for (const ExitStatusEntry& entry : exitStatusTable())
    entries.emplace_back(entry.status, exitStatusMeaning(entry, posixStopRequests));
  return entries;
}

TEST(ExitStatusTable, IsTheManPagesTable) {
  EXPECT_EQ(manPageEntries(), tableEntries())
      << "docs/morqa-capture.1.in's EXIT STATUS differs from viewer/options/exit_status.cpp";
}

TEST(ExitStatusTable, ListsTheStatusesTheProgramGives) {
  const std::vector<std::pair<std::string, int>> statuses = {{"0", exitDone},           {"1", exitFailed},
                                                             {"2", exitBadCommandLine}, {"3", exitDeviceGone},
                                                             {"4", exitNotSeen},        {"128+N", exitSignalBase}};
  const Entries entries = tableEntries();
  ASSERT_EQ(entries.size(), statuses.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(entries[i].first, statuses[i].first);
    EXPECT_EQ(statuses[i].first.starts_with(std::to_string(statuses[i].second)), true) << statuses[i].first;
  }
}

TEST(ExitStatusTable, EndsTheHelp) {
  const std::string help = helpText();
  ASSERT_TRUE(help.ends_with(exitStatusHelp())) << help;
  for (const ExitStatusEntry& entry : exitStatusTable())
    EXPECT_NE(help.find("\n  " + std::string(entry.status) + " "), std::string::npos) << entry.status;
}

}  // namespace
