// The README.txt Windows users get in the zip and the installer names every key the viewer acts
// on and every option it takes, no more and no fewer: it is the only manual they have.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "viewer/options/command_line.h"
#include "viewer/window/key_commands.h"

namespace {

std::string readmeText() {
  std::ifstream in(MORQA_WINDOWS_README_PATH);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of the section under `title` (its underline skipped) up to the next section's title.
std::vector<std::string> sectionLines(const std::string& text, const std::string& title) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  std::string previous;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == title;
      if (inside) std::getline(in, line);
      continue;
    }
    // A line of dashes under a title ends the section at that title.
    if (!line.empty() && line.find_first_not_of('-') == std::string::npos) {
      lines.pop_back();
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

// The first column of the table's rows ("  1 to 8    connect..." gives "1 to 8").
std::vector<std::string> firstColumn(const std::vector<std::string>& lines) {
  std::vector<std::string> cells;
  const std::regex row(R"(^  (\S(?:\S| (?! ))*)  +\S.*$)");
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, row)) cells.push_back(match[1]);
  }
  return cells;
}

// How README.txt writes a key: its character, or its name.
std::string readmeName(SDLKey key) {
  if (key == SDLK_ESCAPE) return "Escape";
  if (key == SDLK_F1) return "F1";
  if (key == SDLK_SPACE) return "Space";
  if (key > ' ' && key < 127) return std::string(1, static_cast<char>(key));
  return "key " + std::to_string(key);
}

TEST(WindowsReadme, NamesEveryKeyTheViewerActsOnAndNoOther) {
  std::set<std::string> program;
  for (int key = SDLK_FIRST; key < SDLK_LAST; ++key) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.type = SDL_KEYUP;
    event.key.keysym.sym = static_cast<SDLKey>(key);
    if (commandFor(event).kind != ViewerCommand::Kind::None) program.insert(readmeName(static_cast<SDLKey>(key)));
  }
  std::set<std::string> readme;
  for (const std::string& cell : firstColumn(sectionLines(readmeText(), "Keys (acted on when released)"))) {
    std::smatch match;
    if (std::regex_match(cell, match, std::regex(R"((\S) to (\S))"))) {
      for (char c = match[1].str()[0]; c <= match[2].str()[0]; ++c) readme.insert(std::string(1, c));
    } else if (std::regex_match(cell, match, std::regex(R"((\S+) or (\S+))"))) {
      readme.insert(match[1]);
      readme.insert(match[2]);
    } else {
      readme.insert(cell);
    }
  }
  EXPECT_EQ(readme, program);
}

TEST(WindowsReadme, ListsEveryOptionOfTheProgramAndNoOther) {
  std::set<std::string> program;
  for (const OptionEntry& option : optionTable()) program.insert(std::string(option.name));
  std::set<std::string> readme;
  for (const std::string& cell : firstColumn(sectionLines(readmeText(), "Options"))) {
    // "--help, -h, /?" and "--port N|COMn|PATH": the option's own name comes first.
    const std::string name = cell.substr(0, cell.find_first_of(", "));
    if (name.starts_with("--")) readme.insert(name);
  }
  EXPECT_EQ(readme, program);
}

TEST(WindowsReadme, SpeaksOfTheInstallerTheZipAndTheirFiles) {
  const std::string text = readmeText();
  for (const char* needed : {"morqa-capture-@VERSION@-win64-setup.exe", "morqa-capture-@VERSION@-win64.zip",
                             "%LOCALAPPDATA%\\Programs\\Morqa Screen Capture", "/S", "Pictures", "--port COM12",
                             "Device Manager", "licences\\SDL.txt"})
    EXPECT_NE(text.find(needed), std::string::npos) << needed;
}

}  // namespace
