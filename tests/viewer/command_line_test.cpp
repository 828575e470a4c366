/*
 * Checks the command line parser in the test's own process, then the texts that describe its
 * options. Two tables drive the parser: good lines are compared with a whole ViewerOptions, bad
 * ones with the one error line they must give. The later tests walk optionTable() and hold the
 * help text and the man page's SYNOPSIS against it, while README.md is held against the help text
 * itself. An option added or changed in the table therefore fails here until the man page and
 * README.md follow.
 */
#include "viewer/options/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "viewer/process/stop_signals.h"

// GoogleTest calls this to show options that differ. It finds the function by argument-dependent
// lookup, so it stands beside ViewerOptions and not in the unnamed namespace below. A field left
// out here would let two unequal values print alike. An absent serve address prints as "none", and
// an IPv6 host prints without its brackets, as in "::1:80".
void PrintTo(const ViewerOptions& o, std::ostream* out) {
  *out << "{help " << o.showHelp << ", version " << o.showVersion << ", port '" << o.port << "', capture-dir '"
       << o.captureDir << "', record '" << o.recordPath << "', force " << o.force << ", no-window " << o.noWindow
       << ", frames " << o.frameLimit << ", png-dir '" << o.pngDir << "', zoom " << o.zoom << ", no-reconnect "
       << o.noReconnect << ", serve " << (o.serve ? o.serve->host + ":" + std::to_string(o.serve->port) : "none")
       << ", serve-token '" << o.serveToken << "', zoom chosen " << o.zoomChosen << ", to pictures "
       << o.capturesToPictures << ", baud " << o.baudRate << ", verbose " << o.verbose << "}";
}

namespace {

// The arguments come without the program's name, so an empty list is a bare start of the program.
ParsedCommandLine parse(const std::vector<std::string_view>& args) { return parseCommandLine(args); }

// Starts from the defaults and applies one change, so each row that uses it also demands that the
// options it does not mention keep their defaults. The parameter is a plain function pointer,
// which a lambda converts to only when it captures nothing.
ViewerOptions with(void (*change)(ViewerOptions&)) {
  ViewerOptions options;
  change(options);
  return options;
}

// A line that must parse. The arguments are views and own no text, so they have to point at
// something that outlives the test, as string literals do.
struct GoodCase {
  const char* name;
  std::vector<std::string_view> args;
  ViewerOptions expected;
};

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

// Both checks are EXPECT, so a refused line shows its message as well as the options that differ.
TEST_P(GoodCommandLine, GivesTheseOptions) {
  const ParsedCommandLine parsed = parse(GetParam().args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options, GetParam().expected);
}

// The rows also fix details that are easy to break. A port made of digits is a key number and
// becomes a COM name, so "01" gives "COM1", while "pty7" stays a path. When an option is repeated
// the last one wins. "--record" followed by "--help" leaves the record path empty: help is not
// swallowed as its value. The smallest zoom changes only zoomChosen, because 1 is already the
// default zoom.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodCase{"Nothing", {}, {}}, GoodCase{"Help", {"--help"}, with([](ViewerOptions& o) { o.showHelp = true; })},
        // Help is answered even beside options that would not go together.
        GoodCase{"HelpBesideBadCombination", {"--frames", "2", "--help"}, with([](ViewerOptions& o) {
                   // Without --help this line is an error, since --frames needs --no-window. The
                   // limit of 2 is still stored, so the check of combinations is what help skips,
                   // not the parsing.
                   o.showHelp = true, o.frameLimit = 2;
                 })},
        GoodCase{"Version", {"--version"}, with([](ViewerOptions& o) { o.showVersion = true; })},
        GoodCase{"PortKeyApart", {"--port", "3"}, with([](ViewerOptions& o) { o.port = "COM3"; })},
        GoodCase{"PortKeyJoined", {"--port=8"}, with([](ViewerOptions& o) { o.port = "COM8"; })},
        GoodCase{"PortKeyLeadingZero", {"--port=01"}, with([](ViewerOptions& o) { o.port = "COM1"; })},
        GoodCase{"PortPath", {"--port", "/dev/ttyACM0"}, with([](ViewerOptions& o) { o.port = "/dev/ttyACM0"; })},
        GoodCase{"PortRelativePath", {"--port=pty7"}, with([](ViewerOptions& o) { o.port = "pty7"; })},
        GoodCase{"LastPortWins", {"--port=1", "--port", "2"}, with([](ViewerOptions& o) { o.port = "COM2"; })},
        // A zoom given, even the smallest, is the user's choice over the screen's scale.
        GoodCase{"ZoomSmallest", {"--zoom", "1"}, with([](ViewerOptions& o) { o.zoomChosen = true; })},
        GoodCase{"ZoomLargest", {"--zoom=6"}, with([](ViewerOptions& o) { o.zoom = 6, o.zoomChosen = true; })},
        GoodCase{"NoReconnect", {"--no-reconnect", "--zoom", "3"}, with([](ViewerOptions& o) {
                   // Two fields change for one --zoom: the factor, and the note that the user
                   // chose it.
                   o.noReconnect = true, o.zoom = 3, o.zoomChosen = true;
                 })},
        // The short ways Windows and Linux users ask for help, beside anything else.
        GoodCase{
            "HelpShort", {"--port", "2", "-h"}, with([](ViewerOptions& o) { o.showHelp = true, o.port = "COM2"; })},
        GoodCase{"HelpWindows", {"/?"}, with([](ViewerOptions& o) { o.showHelp = true; })},
        GoodCase{"CapturesToPictures", {"--captures-to-pictures"}, with([](ViewerOptions& o) {
                   o.capturesToPictures = true;
                 })},
        GoodCase{"CaptureDir", {"--capture-dir", "shots"}, with([](ViewerOptions& o) { o.captureDir = "shots"; })},
        GoodCase{"RecordForced", {"--record=a b.gif", "--force"}, with([](ViewerOptions& o) {
                   // The space stays in the name, because an argument is never split further.
                   o.recordPath = "a b.gif", o.force = true;
                 })},
        // A value that looks like an option is taken when it is joined to its name.
        GoodCase{
            "RecordNamedLikeAnOption", {"--record=--force"}, with([](ViewerOptions& o) { o.recordPath = "--force"; })},
        GoodCase{"Headless",
                 {"--no-window", "--port", "/dev/ttyACM0", "--frames", "1", "--png-dir", "shots/"},
                 with([](ViewerOptions& o) {
                   // The trailing slash of the folder is kept as typed.
                   o.noWindow = true, o.port = "/dev/ttyACM0", o.frameLimit = 1, o.pngDir = "shots/";
                 })},
        GoodCase{"BaudStandard", {"--baud", "921600"}, with([](ViewerOptions& o) { o.baudRate = 921600; })},
        GoodCase{"BaudAnyRate", {"--baud=250000"}, with([](ViewerOptions& o) { o.baudRate = 250000; })},
        GoodCase{"BaudLowestAndHighest", {"--baud=1", "--baud", "12000000"}, with([](ViewerOptions& o) {
                   // Both ends of the range in one line: 1 must be accepted on the way, or the
                   // error would not be empty, and then the later 12000000 replaces it.
                   o.baudRate = 12000000;
                 })},
        GoodCase{"HeadlessVerbose", {"--no-window", "--verbose", "--port=2"}, with([](ViewerOptions& o) {
                   // --verbose is accepted here because --no-window stands beside it; the same
                   // switch with a window is a row of the bad table.
                   o.noWindow = true, o.verbose = true, o.port = "COM2";
                 })},
        // Help and the version are answered whatever else the line holds, mistakes included.
        GoodCase{"HelpBesideAnUnknownOption", {"--help", "--bogus"}, with([](ViewerOptions& o) { o.showHelp = true; })},
        GoodCase{"HelpAfterAMissingValue", {"--record", "--help"}, with([](ViewerOptions& o) { o.showHelp = true; })},
        GoodCase{"HeadlessMostFramesRecorded",
                 {"--frames=1000000000", "--record", "x.gif", "--no-window", "--port=5"},
                 with([](ViewerOptions& o) {
                   // The largest frame limit allowed; one more is refused in the bad table.
                   o.frameLimit = 1000000000, o.recordPath = "x.gif", o.noWindow = true, o.port = "COM5";
                 })},
        GoodCase{"ServePortAlone", {"--serve", "8080"}, with([](ViewerOptions& o) {
                   // A port with no address listens on loopback only, so reaching the server from
                   // other machines has to be asked for by address.
                   o.serve = ServeAddress{"127.0.0.1", 8080};
                 })},
        GoodCase{"ServeAnyPort", {"--serve=0"}, with([](ViewerOptions& o) {
                   // Zero is a valid port here, unlike the key number of --port, whose range
                   // starts at 1.
                   o.serve = ServeAddress{"127.0.0.1", 0};
                 })},
        GoodCase{"ServeEverywhereWithToken",
                 {"--serve", "0.0.0.0:65535", "--serve-token=a.B-9_~"},
                 with([](ViewerOptions& o) {
                   // 65535 is the highest port, and the token holds each of the four punctuation
                   // marks allowed beside letters and digits.
                   o.serve = ServeAddress{"0.0.0.0", 65535}, o.serveToken = "a.B-9_~";
                 })},
        GoodCase{"ServeIpv6", {"--serve=[::1]:80"}, with([](ViewerOptions& o) {
                   // The brackets only separate the address from the port: "[::1]:80" is stored as
                   // host "::1" and port 80.
                   o.serve = ServeAddress{"::1", 80};
                 })}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that must be refused, with the middle of its message; the test adds the program's name
// and the hint, which are the same for each row.
struct BadCase {
  const char* name;
  std::vector<std::string_view> args;
  std::string message;  // what stands between "morqa-capture: " and the hint
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

// Only the error is compared. What the options hold after a refused line is left open, so callers
// should not rely on it.
TEST_P(BadCommandLine, GivesOneLineNamingItAndTheHint) {
  const ParsedCommandLine parsed = parse(GetParam().args);
  EXPECT_EQ(parsed.error, "morqa-capture: " + GetParam().message + " (see morqa-capture --help)");
}

// Limits are tried one step outside: 1000000001 frames, baud 12000001, serve port 65536. PortHuge
// does not fit in 64 bits and must be refused with its digits as typed, not wrapped into range. A
// separate value may start with one dash, so "--frames -1" is a bad number, but "--port --force"
// is a missing value. Only the first mistake is reported: "--bogus" hides "--port=9". An IPv6
// address without brackets is refused, as its last colon could belong to either part. The token's
// message does not repeat the token.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadCase{"Unknown", {"--zoom-in"}, "unknown option '--zoom-in'"},
        BadCase{"UnknownWithValue", {"--colour=red"}, "unknown option '--colour'"},
        BadCase{"ShortOption", {"-p", "3"}, "unexpected argument '-p'"},
        BadCase{"HelpNearMiss", {"/h"}, "unexpected argument '/h'"},
        BadCase{"Positional", {"/dev/ttyUSB0"}, "unexpected argument '/dev/ttyUSB0'"},
        BadCase{"StopsAtFirst", {"--bogus", "--port=9"}, "unknown option '--bogus'"},
        BadCase{"PortMissing", {"--port"}, "--port needs a value (N|PATH)"},
        BadCase{"PortFollowedByOption", {"--port", "--force"}, "--port needs a value (N|PATH)"},
        BadCase{"PortEmpty", {"--port="}, "--port needs a key number from 1 to 8 or a device path"},
        BadCase{"PortZero", {"--port", "0"}, "--port takes a key number from 1 to 8 or a device path, not '0'"},
        BadCase{"PortNine", {"--port=9"}, "--port takes a key number from 1 to 8 or a device path, not '9'"},
        BadCase{"PortHuge",
                {"--port=99999999999999999999999"},
                "--port takes a key number from 1 to 8 or a device path, not '99999999999999999999999'"},
        BadCase{"FramesZero", {"--frames=0"}, "--frames takes a whole number from 1 to 1000000000, not '0'"},
        BadCase{"FramesNegative", {"--frames", "-1"}, "--frames takes a whole number from 1 to 1000000000, not '-1'"},
        BadCase{"FramesWord", {"--frames=ten"}, "--frames takes a whole number from 1 to 1000000000, not 'ten'"},
        BadCase{"FramesTrailing", {"--frames=3x"}, "--frames takes a whole number from 1 to 1000000000, not '3x'"},
        BadCase{"FramesTooMany",
                {"--frames=1000000001"},
                "--frames takes a whole number from 1 to 1000000000, not '1000000001'"},
        BadCase{"ZoomZero", {"--zoom", "0"}, "--zoom takes a whole number from 1 to 6, not '0'"},
        BadCase{"ZoomSeven", {"--zoom=7"}, "--zoom takes a whole number from 1 to 6, not '7'"},
        BadCase{"ZoomFraction", {"--zoom=1.5"}, "--zoom takes a whole number from 1 to 6, not '1.5'"},
        BadCase{"ZoomMissing", {"--zoom"}, "--zoom needs a value (N)"},
        BadCase{"NoReconnectWithValue", {"--no-reconnect=1"}, "--no-reconnect takes no value"},
        BadCase{"RecordMissing", {"--record"}, "--record needs a value (FILE.gif)"},
        BadCase{"RecordEmpty", {"--record="}, "--record needs a non-empty name"},
        BadCase{"CaptureDirEmpty", {"--capture-dir="}, "--capture-dir needs a non-empty name"},
        BadCase{"SwitchWithValue", {"--force=yes"}, "--force takes no value"},
        BadCase{"HelpWithValue", {"--help=all"}, "--help takes no value"},
        BadCase{"HeadlessWithoutPort", {"--no-window", "--frames=1"}, "--no-window needs --port or --play"},
        BadCase{"FramesInWindow", {"--port=1", "--frames=1"}, "--frames works only with --no-window"},
        BadCase{"BaudZero", {"--baud=0"}, "--baud takes a whole number from 1 to 12000000, not '0'"},
        BadCase{"BaudNegative", {"--baud", "-9600"}, "--baud takes a whole number from 1 to 12000000, not '-9600'"},
        BadCase{
            "BaudAboveTheMost", {"--baud=12000001"}, "--baud takes a whole number from 1 to 12000000, not '12000001'"},
        BadCase{"BaudHuge",
                {"--baud=99999999999999999999"},
                "--baud takes a whole number from 1 to 12000000, not '99999999999999999999'"},
        BadCase{
            "BaudWithUnit", {"--baud=115200bps"}, "--baud takes a whole number from 1 to 12000000, not '115200bps'"},
        BadCase{"BaudFraction", {"--baud=1.5e6"}, "--baud takes a whole number from 1 to 12000000, not '1.5e6'"},
        BadCase{"BaudEmpty", {"--baud="}, "--baud takes a whole number from 1 to 12000000, not ''"},
        BadCase{"BaudMissing", {"--baud"}, "--baud needs a value (N)"},
        BadCase{"PngDirInWindow", {"--png-dir=shots"}, "--png-dir works only with --no-window"},
        BadCase{"VerboseInWindow", {"--port=1", "--verbose"}, "--verbose works only with --no-window"},
        BadCase{
            "ServePortTooBig", {"--serve=65536"}, "--serve takes [ADDR:]PORT with PORT from 0 to 65535, not '65536'"},
        BadCase{"ServeNoPort",
                {"--serve=localhost:"},
                "--serve takes [ADDR:]PORT with PORT from 0 to 65535, not 'localhost:'"},
        BadCase{"ServeNoAddress", {"--serve=:80"}, "--serve takes [ADDR:]PORT with PORT from 0 to 65535, not ':80'"},
        BadCase{"ServeIpv6WithoutBrackets",
                {"--serve=::1:80"},
                "--serve takes [ADDR:]PORT with PORT from 0 to 65535, not '::1:80'"},
        BadCase{"ServeName", {"--serve", "web"}, "--serve takes [ADDR:]PORT with PORT from 0 to 65535, not 'web'"},
        BadCase{"ServeTokenInUrlUnsafe",
                {"--serve=1", "--serve-token=a&b"},
                "--serve-token takes 1 to 128 of A-Z, a-z, 0-9, '-', '.', '_' and '~'"},
        BadCase{"ServeTokenWithoutServe", {"--serve-token=abc"}, "--serve-token works only with --serve"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes from the table to the text, so an option the help leaves out or describes differently fails
// here.
TEST(HelpText, ListsEveryOptionOfTheTableWithItsValueAndHelp) {
  const std::string help = helpText();
  EXPECT_EQ(help.rfind("Usage: morqa-capture [OPTION]...\n", 0), 0u) << help;
  for (const OptionEntry& option : optionTable()) {
    // Rebuilds the left column as the help prints it, such as "--zoom N", or the bare name for a
    // switch.
    std::string left = std::string(option.name);
    if (!option.valueName.empty()) left += " " + std::string(option.valueName);
    // The newline and two spaces tie the match to the start of an entry, so a mention inside
    // another option's text does not count. The space after it stops a name from matching the
    // beginning of a longer one.
    const std::size_t at = help.find("\n  " + left + " ");
    ASSERT_NE(at, std::string::npos) << left << " is missing from:\n" << help;
    // The search starts one past the match, because the match itself begins with a newline.
    const std::size_t lineEnd = help.find('\n', at + 1);
    // The description must end the line, so it has to fit on the one line and nothing may follow
    // it.
    EXPECT_TRUE(help.substr(at, lineEnd - at).ends_with(option.help)) << left;
  }
}

// The man page's SYNOPSIS names every option of the table and no other, each with the value the
// table gives it: as ".OP --name VALUE", or ".B --name" with ".I VALUE" on the next line.
TEST(ManPage, SynopsisNamesEveryOptionWithItsValue) {
  std::ifstream in(MORQA_MAN_PAGE_PATH);
  ASSERT_TRUE(in) << MORQA_MAN_PAGE_PATH;
  std::vector<std::string> lines;
  bool inSynopsis = false;
  for (std::string line; std::getline(in, line);) {
    // Each section heading sets the flag afresh, so the next ".SH" ends the SYNOPSIS.
    if (line.starts_with(".SH")) inSynopsis = line == ".SH SYNOPSIS";
    // Roff's "\-" is the page's minus sign.
    for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    // The heading itself is collected too. It matches neither macro below and is skipped there,
    // but it means an empty list can only come from a page without that heading.
    if (inSynopsis) lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty()) << "the page has no SYNOPSIS";
  // Names keep their leading dashes, and a switch maps to an empty value, which is also what the
  // loop below leaves for an option shown without one.
  std::map<std::string, std::string> table;
  for (const OptionEntry& option : optionTable()) table[std::string(option.name)] = std::string(option.valueName);
  // A set, so an option may appear in more than one form of the SYNOPSIS; its value is checked at
  // each appearance.
  std::set<std::string> named;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name, value;
    if (lines[i].starts_with(".OP --")) {
      // Cuts ".OP " and keeps the dashes: ".OP --zoom N" leaves "--zoom N", which splits at the
      // first space into the name "--zoom" and the value "N". Without a space the whole rest is
      // the name.
      const std::string rest = lines[i].substr(4);
      name = rest.substr(0, rest.find(' '));
      if (rest.find(' ') != std::string::npos) value = rest.substr(rest.find(' ') + 1);
    } else if (lines[i].starts_with(".B --")) {
      name = lines[i].substr(3);
      // Looks ahead without moving i. The ".I" line is visited next and falls through to the
      // continue.
      if (i + 1 < lines.size() && lines[i + 1].starts_with(".I ")) value = lines[i + 1].substr(3);
    } else {
      continue;
    }
    const auto option = table.find(name);
    // Fatal on purpose: the next line reads through the iterator, which must not be the end of the
    // map.
    ASSERT_NE(option, table.end()) << "the SYNOPSIS names " << name << ", which the program does not take";
    EXPECT_EQ(value, option->second) << name;
    named.insert(name);
  }
  // The other direction: the loop above catches names the program lacks, this one catches options
  // the page lacks.
  for (const auto& [name, value] : table) EXPECT_TRUE(named.count(name)) << "the SYNOPSIS leaves out " << name;
}

// Compares character by character, line breaks included, so README.md has to hold the output
// exactly as printed.
TEST(HelpText, IsTheOneTheReadmeShows) {
  std::ifstream in(MORQA_README_PATH);
  const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string start = "<!-- help: the text below is the program's own, checked by the tests -->\n```text\n";
  // The opening mark includes the code fence and its newline, so the text after it begins with the
  // first character of the help.
  const std::size_t from = readme.find(start);
  // The closing mark starts at the fence, which leaves the help's final newline inside the
  // compared text.
  const std::size_t to = readme.find("```\n<!-- end of help -->");
  ASSERT_NE(from, std::string::npos) << "README.md has lost its help block";
  ASSERT_NE(to, std::string::npos);
  // README.md shows the Linux help; the Windows one names the console's stop requests instead.
  const std::string shown = readme.substr(from + start.size(), to - from - start.size());
  // Asks for the POSIX wording by name instead of calling helpText(), so the comparison gives the
  // same result on a Windows build.
  EXPECT_EQ(shown, helpTextFor(posixStopRequests))
      << "README.md's help differs from --help: paste the output of morqa-capture --help into it";
}

}  // namespace
