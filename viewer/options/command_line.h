// The viewer's command line. Every option is one entry of a table (name, value, help line, and a
// function that stores its value or says why the value is wrong); the parser, the --help text and
// the man page all come from that table, so an option is added in one place. Both "--opt=value"
// and "--opt value" work. Parsing is a pure function: it prints nothing and ends nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/options/exit_status.h"

#include "serve/serve_address.h"
#include "stream/code_picture.h"
// The line's speed unless --baud says otherwise, and the most it may say.
inline constexpr std::uint32_t defaultBaudRate = 115200;
inline constexpr std::uint32_t highestBaudRate = 12'000'000;
// The time each --expect reference has unless --within says otherwise, and the most it may say.
inline constexpr double defaultWithinSeconds = 30;
inline constexpr double longestWithinSeconds = 24 * 60 * 60;

struct ViewerOptions {
  bool showHelp = false;
  bool showVersion = false;
  // The link name to connect to at start: "COM<n>" for a key number, otherwise a device path.
  // Empty when no --port was given.
  std::string port;
  std::string captureDir;  // empty: the current directory, or the Pictures one (capturesToPictures)
  std::string recordPath;  // empty: no recording from the start
  bool force = false;      // --record may replace an existing file
  bool noWindow = false;
  std::uint64_t frameLimit = 0;       // 0: no limit
  std::string pngDir;                 // empty: no PNG per frame
  int zoom = 1;                       // window and picture size, times 320 x 240
  bool noReconnect = false;           // a device that goes is not waited for
  std::optional<ServeAddress> serve;  // where the web view listens; nothing: no server
  std::string serveToken;             // empty: a random one where a token is needed
  bool zoomChosen = false;            // --zoom given: the screen's scale does not pick it
  bool capturesToPictures = false;    // without --capture-dir: the Pictures folder's subfolder
  bool noOsd = false;                 // no text drawn over the picture
  std::uint32_t baudRate = defaultBaudRate;
  std::string saveRawPath;               // empty: the line's bytes are not saved
  std::string playPath;                  // a raw line file shown in place of a port
  bool fast = false;                     // --play as fast as the viewer can
  bool verbose = false;                  // with --no-window, every file written is listed
  std::vector<std::string> expectPaths;  // the reference pictures to be met, in order
  double withinSeconds = defaultWithinSeconds;
  bool withinGiven = false;
  std::vector<PictureRect> ignoreAreas;  // never compared with a reference
  std::string junitPath;                 // empty: no JUnit report

  bool operator==(const ViewerOptions&) const = default;
};

// Why a value is wrong (the text after "--name "), or nothing when it was stored.
using OptionProblem = std::optional<std::string>;

struct OptionEntry {
  std::string_view name;       // "--port"
  std::string_view valueName;  // "N|PATH"; empty for an option that takes no value
  std::string_view help;       // one line for --help
  OptionProblem (*store)(ViewerOptions& options, std::string_view value);
};

std::span<const OptionEntry> optionTable();

// `error` is the one line (no newline) a user reads, naming the option and pointing to --help;
// empty when the command line is good.
struct ParsedCommandLine {
  ViewerOptions options;
  std::string error;
};

// args leaves out the program's name.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args);

// The --help text, generated from optionTable(). `-h` and `/?` ask for it as --help does.
std::string helpText();
// The same with another system's words for its stop requests (README.md shows the POSIX one).
std::string helpTextFor(const StopRequestWords& words);
