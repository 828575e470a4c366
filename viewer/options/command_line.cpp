/*
 * Turns the program's arguments into ViewerOptions, or into one line of error text. Each option is
 * looked up in a table whose entries hold its help and the function that checks and stores its
 * value; the help text is laid out from the same table. Parsing stops at the first mistake, and
 * rules between options are checked only after the last argument, so the order of the options does
 * not matter to them. A second look at the arguments then lets --help and --version override any
 * error.
 */
#include "viewer/options/command_line.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

#include "link/port_keys.h"
#include "serve/access_token.h"
#include "viewer/options/exit_status.h"
#include "viewer/options/key_list.h"
#include "viewer/options/program_version.h"
#include "viewer/options/zoom_range.h"

namespace {

// Low enough that the status line can multiply a frame count by 100 in 64 bits without overflow.
constexpr std::uint64_t mostFrames = 1'000'000'000;

// Empty text does not count as digits, and signs, spaces and points are refused.
bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nothing for text that is not all digits and for numbers too large for 64 bits. Leading zeros do
// no harm: "007" is 7.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (!allDigits(text)) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Digits alone are never taken for a path: "0" is refused, while "./0" is stored as a device path
// just as given.
OptionProblem storePort(ViewerOptions& options, std::string_view value) {
  if (value.empty()) return "needs a key number from 1 to 8 or a device path";
  if (allDigits(value)) {
    // A number is a port key, resolved exactly as the key would be.
    const auto key = wholeNumber(value);
    // A number too large for 64 bits comes back empty, so that is tested before the value is read.
    if (!key || *key < 1 || *key > portKeyCount)
      return "takes a key number from 1 to 8 or a device path, not '" + std::string(value) + "'";
    options.port = portKeyName(static_cast<int>(*key));
  } else {
    options.port = std::string(value);
  }
  return std::nullopt;
}

// The stores most options need, each made for one field of ViewerOptions, so that an option
// is one line of the table below.
template <auto field>
OptionProblem storeFlag(ViewerOptions& options, std::string_view) {
  // The value is ignored: the parser has already refused one given with "=", so it is empty here.
  options.*field = true;
  return std::nullopt;
}

// For options whose value is a file or folder name: anything but nothing.
template <auto field>
OptionProblem storeName(ViewerOptions& options, std::string_view value) {
  if (value.empty()) return "needs a non-empty name";
  options.*field = std::string(value);
  return std::nullopt;
}

template <auto field, std::uint64_t least, std::uint64_t most>
OptionProblem storeNumber(ViewerOptions& options, std::string_view value) {
  // Both bounds are allowed values. They are template arguments, so each table entry gets a store
  // function of its own with its range built in.
  const auto number = wholeNumber(value);
  if (!number || *number < least || *number > most)
    return "takes a whole number from " + std::to_string(least) + " to " + std::to_string(most) + ", not '" +
           std::string(value) + "'";
  // The range was checked first, so this narrowing loses nothing as long as `most` fits the
  // field's type.
  options.*field = static_cast<std::remove_reference_t<decltype(options.*field)>>(*number);
  return std::nullopt;
}

OptionProblem storeServe(ViewerOptions& options, std::string_view value) {
  // Assigned before it is tested: a bad value leaves the field unset, and the problem returned
  // ends the parse.
  options.serve = parseServeAddress(value);
  if (!options.serve) return "takes [ADDR:]PORT with PORT from 0 to 65535, not '" + std::string(value) + "'";
  return std::nullopt;
}

OptionProblem storeServeToken(ViewerOptions& options, std::string_view value) {
  // The message does not repeat the value, which keeps a mistyped token out of the error output.
  if (!isValidToken(value)) return "takes 1 to 128 of A-Z, a-z, 0-9, '-', '.', '_' and '~'";
  options.serveToken = std::string(value);
  return std::nullopt;
}

// Repeatable options gather their values in order.
template <auto field>
OptionProblem storeAnotherName(ViewerOptions& options, std::string_view value) {
  if (value.empty()) return "needs a non-empty name";
  (options.*field).emplace_back(value);
  return std::nullopt;
}

OptionProblem storeWithin(ViewerOptions& options, std::string_view value) {
  double seconds = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // from_chars alone would also take "1e3", "inf" or "nan"; only digits and points may pass.
  // "1.2.3" passes this test but stops from_chars at the second point, so the comparison of `end`
  // below refuses it.
  const bool plain = !value.empty() &&
                     std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  if (!plain || ec != std::errc() || end != value.data() + value.size() || seconds <= 0 ||
      seconds > longestWithinSeconds)
    return "takes a number of seconds above 0, at most 86400, not '" + std::string(value) + "'";
  options.withinSeconds = seconds;
  // Tells a --within that was given from the default time, even when both are the same number;
  // combinationProblem needs this to refuse it without --expect.
  options.withinGiven = true;
  return std::nullopt;
}

// Reads the numbers between commas until the text ends or a part is bad. Leaving the loop early
// reports nothing by itself: the count of parts and commas after it decides.
OptionProblem storeIgnore(ViewerOptions& options, std::string_view value) {
  std::vector<std::uint64_t> parts;
  for (std::size_t from = 0;;) {
    const std::size_t comma = value.find(',', from);
    // After the last comma the length is npos, which takes the rest of the text. An empty part, as
    // in "1,,3,4", is no number and ends the loop.
    const auto number = wholeNumber(value.substr(from, comma == std::string_view::npos ? comma : comma - from));
    // The bound holds for all four parts alike and keeps the casts to int below in range. Whether
    // the area lies within the picture is not checked here.
    if (!number || *number > canvasWidth) break;
    parts.push_back(*number);
    if (comma == std::string_view::npos) break;
    // At most the length of the text, even after a trailing comma, so substr cannot throw; it then
    // yields an empty part.
    from = comma + 1;
  }
  // The commas are counted too because four good parts may be followed by a bad one: "1,2,3,4,x"
  // leaves the loop with 4 parts but has 4 commas, and is refused.
  if (parts.size() != 4 || std::count(value.begin(), value.end(), ',') != 3)
    return "takes X,Y,W,H, four whole numbers of the picture's pixels, not '" + std::string(value) + "'";
  options.ignoreAreas.push_back(
      {static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]), static_cast<int>(parts[3])});
  return std::nullopt;
}

// The short spellings users of each system try first.
constexpr std::string_view helpSpellings[] = {"-h", "/?"};

OptionProblem storeZoom(ViewerOptions& options, std::string_view value) {
  // Records that a zoom was asked for, whatever its number. Setting it before the check does no
  // harm, since a refused value ends the parse.
  options.zoomChosen = true;
  return storeNumber<&ViewerOptions::zoom, smallestZoom, largestZoom>(options, value);
}

// An empty second column means that the option takes no value; both the parser and the help text
// go by it. The help lists the options in the order they have here.
constexpr OptionEntry options[] = {
    {"--help", "", "print this help and exit (-h and /? too)", storeFlag<&ViewerOptions::showHelp>},
    {"--version", "", "print the program's name and version and exit", storeFlag<&ViewerOptions::showVersion>},
    {"--port", "N|PATH", "connect at start to port key N (1 to 8) or to the device PATH", storePort},
    {"--capture-dir", "DIR", "folder for screenshots (s) and recordings (r); default: the current one",
     storeName<&ViewerOptions::captureDir>},
    {"--record", "FILE.gif", "record every frame of each connection to the animated GIF FILE.gif",
     storeName<&ViewerOptions::recordPath>},
    {"--force", "", "let --record and --save-raw replace a file or link (moved over the name, never written through)",
     storeFlag<&ViewerOptions::force>},
    {"--zoom", "N", "draw every device pixel as an N x N block, N from 1 to 6 (keys + and - change it)", storeZoom},
    {"--no-reconnect", "", "stay disconnected when the device goes away instead of waiting for it",
     storeFlag<&ViewerOptions::noReconnect>},
    {"--no-window", "", "capture without a window or display, from --port", storeFlag<&ViewerOptions::noWindow>},
    {"--frames", "N", "with --no-window: exit after N whole frames",
     storeNumber<&ViewerOptions::frameLimit, 1, mostFrames>},
    {"--png-dir", "DIR", "with --no-window: write every frame as a PNG into DIR", storeName<&ViewerOptions::pngDir>},
    {"--baud", "N", "open ports at N baud (8N1), any rate the port takes; default 115200",
     storeNumber<&ViewerOptions::baudRate, 1, highestBaudRate>},
    {"--save-raw", "FILE", "save every byte the line delivers, with its time, to the raw line file FILE",
     storeName<&ViewerOptions::saveRawPath>},
    {"--play", "FILE", "show the raw line file FILE in place of a port (space pauses, . steps a frame)",
     storeName<&ViewerOptions::playPath>},
    {"--fast", "", "with --play: as fast as the viewer can, not at the recorded pace", storeFlag<&ViewerOptions::fast>},
    {"--serve", "[ADDR:]PORT", "show the live picture on a web page at http://ADDR:PORT/ (ADDR: 127.0.0.1)",
     storeServe},
    {"--serve-token", "TOKEN", "with --serve: the access token to ask for (off loopback one is made)", storeServeToken},
    {"--captures-to-pictures", "", "without --capture-dir: into the Pictures folder's Morqa Screen Capture folder",
     storeFlag<&ViewerOptions::capturesToPictures>},
    {"--no-osd", "", "no text over the picture (key o turns it off and on; h or F1 lists the keys)",
     storeFlag<&ViewerOptions::noOsd>},
    {"--verbose", "", "with --no-window: list every file written on standard output",
     storeFlag<&ViewerOptions::verbose>},
    {"--expect", "REF.png", "end once the picture equals REF.png (again: more, in order); exit 4 if not in time",
     storeAnotherName<&ViewerOptions::expectPaths>},
    {"--within", "SECONDS", "with --expect: each reference's time, from the one before; default 30", storeWithin},
    {"--ignore", "X,Y,W,H", "with --expect: never compare this area (a clock); again for more", storeIgnore},
    {"--junit", "FILE.xml", "with --expect: write the check's outcome as a JUnit XML report",
     storeName<&ViewerOptions::junitPath>},
};

// Only the full name matches, so a shortened option is unknown. The pointer leads into the table
// and stays valid for the whole run.
const OptionEntry* findOption(std::string_view name) {
  for (const OptionEntry& option : options)
    if (option.name == name) return &option;
  return nullptr;
}

std::string failure(const std::string& what) {
  return std::string(programName) + ": " + what + " (see " + programName + " --help)";
}

// Options that only mean something together.
std::string combinationProblem(const ViewerOptions& o) {
  // Only the first rule broken is reported, so the order of these tests decides which message a
  // user with several mistakes sees.
  if (!o.playPath.empty() && !o.port.empty()) return failure("--play takes the place of --port: give one of them");
  if (!o.playPath.empty() && !o.saveRawPath.empty()) return failure("--save-raw saves a port's line, not --play");
  if (o.playPath.empty() && o.fast) return failure("--fast works only with --play");
  if (o.noWindow && o.port.empty() && o.playPath.empty()) return failure("--no-window needs --port or --play");
  if (!o.noWindow && o.frameLimit != 0) return failure("--frames works only with --no-window");
  if (!o.noWindow && !o.pngDir.empty()) return failure("--png-dir works only with --no-window");
  if (!o.noWindow && o.verbose) return failure("--verbose works only with --no-window");
  if (!o.serve && !o.serveToken.empty()) return failure("--serve-token works only with --serve");
  // One message serves three options and names the first of them that was given: --ignore and
  // --junit without --expect blame --ignore.
  if (o.expectPaths.empty() && (o.withinGiven || !o.ignoreAreas.empty() || !o.junitPath.empty()))
    return failure(std::string(o.withinGiven            ? "--within"
                               : !o.ignoreAreas.empty() ? "--ignore"
                                                        : "--junit") +
                   " works only with --expect");
  if (!o.expectPaths.empty() && o.frameLimit != 0)
    return failure("--expect ends the run after its last reference: give no --frames");
  // An empty text means that the options go together.
  return {};
}

}  // namespace

// Hands out a view of the table itself, not a copy.
std::span<const OptionEntry> optionTable() { return options; }

namespace {

// On a mistake it returns at once, with the options stored so far and the error set.
ParsedCommandLine parseEachArgument(std::span<const std::string_view> args) {
  ParsedCommandLine parsed;
  // Counted by index because an option may also use up the argument after it.
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    // Tested before the "--" rule below, which would refuse these spellings as unexpected
    // arguments.
    if (std::find(std::begin(helpSpellings), std::end(helpSpellings), arg) != std::end(helpSpellings)) {
      parsed.options.showHelp = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      parsed.error = failure("unexpected argument '" + std::string(arg) + "'");
      return parsed;
    }
    const std::size_t equals = arg.find('=');
    // Without "=" the position is npos and the name is the whole argument. Only the first "="
    // separates: "--record=a=b.gif" gives the value "a=b.gif".
    const std::string_view name = arg.substr(0, equals);
    const OptionEntry* option = findOption(name);
    if (!option) {
      parsed.error = failure("unknown option '" + std::string(name) + "'");
      return parsed;
    }
    std::string_view value;
    if (option->valueName.empty()) {
      // Even "--force=" is refused, though nothing follows the sign.
      if (equals != std::string_view::npos) {
        parsed.error = failure(std::string(name) + " takes no value");
        return parsed;
      }
    } else if (equals != std::string_view::npos) {
      // May be empty, as in "--record="; refusing that is up to the option's store function.
      value = arg.substr(equals + 1);
    } else if (at + 1 < args.size() && !args[at + 1].starts_with("--")) {
      // Stepping `at` forward keeps the loop from reading the value again as an argument. A value
      // may start with a single dash: "--record -h" names a file "-h".
      value = args[++at];
    } else {
      // "--record --force" is a forgotten file name far more often than a file called "--force";
      // such a name can still be given as --record=--force.
      parsed.error = failure(std::string(name) + " needs a value (" + std::string(option->valueName) + ")");
      return parsed;
    }
    // Each store writes straight into the options, so when an option is repeated the last value
    // stands, except for those that gather theirs (--expect and --ignore).
    if (const OptionProblem problem = option->store(parsed.options, value)) {
      parsed.error = failure(std::string(name) + " " + *problem);
      return parsed;
    }
  }
  // Reached only when no argument was wrong, so no earlier error is overwritten. Someone asking
  // for help need not have a complete set of options.
  if (!parsed.options.showHelp && !parsed.options.showVersion) parsed.error = combinationProblem(parsed.options);
  return parsed;
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string_view> args) {
  ParsedCommandLine parsed = parseEachArgument(args);
  // Asking for help or the version is answered whatever else the line holds, mistakes included:
  // no value may start with "--", so the word can only be the option.
  for (const std::string_view arg : args) {
    // Needed because the first pass stops at a mistake: with "--bogus --help" it never gets to
    // --help, which is found here.
    parsed.options.showHelp = parsed.options.showHelp || arg == "--help";
    parsed.options.showVersion = parsed.options.showVersion || arg == "--version";
  }
  // main looks at the error before the help and version requests, so an error left here would be
  // printed in place of the answer.
  if (parsed.options.showHelp || parsed.options.showVersion) parsed.error.clear();
  return parsed;
}

std::string helpText() { return helpTextFor(systemStopRequests); }

// `words` affects only the part on exit statuses at the end; taking it as a parameter lets the
// text be made for another system's words than this one's.
std::string helpTextFor(const StopRequestWords& words) {
  std::string text = std::string("Usage: ") + programName + " [OPTION]...\n" +
                     "Shows live the screen of a device on a serial port in a 320x240 window.\n"
                     "\n"
                     "Keys in the window, acted on when released (space and . while --play plays):\n";
  for (const std::string& line : keyListLines(true)) text += "  " + line + "\n";
  text +=
      "\n"
      "Options (--opt=value and --opt value both work):\n";
  // The first pass finds the longest left column, the second fills the shorter ones up to it. The
  // extra 1 is the space between an option and its value name.
  std::size_t widest = 0;
  for (const OptionEntry& option : options)
    widest = std::max(widest, option.name.size() + (option.valueName.empty() ? 0 : option.valueName.size() + 1));
  for (const OptionEntry& option : options) {
    std::string left = std::string(option.name);
    if (!option.valueName.empty()) left += " " + std::string(option.valueName);
    // `left` is never longer than `widest`, so the unsigned subtraction cannot wrap and at least
    // two spaces remain. The longest entry, --captures-to-pictures, has 22 characters, so --fast
    // with 6 gets 22 + 2 - 6 = 18 spaces.
    text += "  " + left + std::string(widest + 2 - left.size(), ' ') + std::string(option.help) + "\n";
  }
  text +=
      "\n"
      "Screenshots and key recordings are named morqa-YYYYMMDD-HHMMSS-mmm.png (.gif), local time;\n"
      "--png-dir files morqa-YYYYMMDD-HHMMSS-NNNNNN.png, the run's start and the frame's number\n"
      "from 000001 (a second run in the same second: morqa-YYYYMMDD-HHMMSS-2-NNNNNN.png).\n"
      "No file is ever overwritten.\n"
      "\n";
  return text + exitStatusHelp(words);
}
