/*
 * Turns the command line into a SimOptions and holds the help text that describes it.
 * parseArguments walks the arguments once, left to right, and the first problem it meets ends the
 * parse with a one-line error and no options. Options that exclude each other are compared only
 * after the walk, so their order does not matter. Image, port and replay paths are stored
 * unopened; whether they can be used shows later.
 */
#include "tools/sim_options.h"

#include <charconv>

namespace {

ParseResult failure(std::string why) { return {std::nullopt, std::move(why)}; }

// Built from allScenes, so the error for an unknown name follows the scenes that exist.
std::string sceneList() {
  std::string list;
  for (Scene scene : allScenes()) {
    if (!list.empty()) list += ", ";
    list += sceneName(scene);
  }
  return list;
}

// from_chars takes digits only for an unsigned type, so a sign, a leading space or empty text
// fails through `ec`, as does a number too large for 64 bits. The `end` test refuses trailing
// text: "12x" yields 12 but stops at the x.
std::optional<std::uint64_t> frameCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > maxFrameLimit) return std::nullopt;
  return value;
}

// As strict as frameCount, but with a 32-bit target: 4294967296 already fails in from_chars,
// before the range test.
std::optional<std::uint32_t> baudRate(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > maxBaudRate) return std::nullopt;
  return value;
}

// An option with a value needs its name here and a branch of its own in parseArguments; with only
// the name added, its value would be parsed as a --frames count.
bool takesValue(std::string_view name) {
  return name == "--port" || name == "--scene" || name == "--frames" || name == "--baud" || name == "--replay";
}

}  // namespace

ParseResult parseArguments(std::span<const std::string_view> args) {
  SimOptions options;
  bool sawPty = false;
  bool sawPort = false;
  bool onlyImages = false;

  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    // A lone "-" counts as an image path. An empty argument lands here too, as it does not start
    // with a dash, and is refused.
    if (onlyImages || arg == "-" || !arg.starts_with('-')) {
      if (arg.empty()) return failure("an empty image path");
      // An item carries either a scene or a path. Both kinds share one list, so `a.png --scene
      // chart b.png` keeps that order.
      options.items.push_back({std::nullopt, std::string(arg)});
      continue;
    }
    if (arg == "--") {
      onlyImages = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      // Returns at once, so mistakes further right and the checks after the loop are not reported;
      // a mistake further left has already ended the parse.
      options.showHelp = true;
      return {options, {}};
    }
    if (arg == "--fast") {
      options.paced = false;
      continue;
    }
    if (arg == "--once") {
      options.once = true;
      continue;
    }
    if (arg == "--pty") {
      sawPty = true;
      continue;
    }

    // Splits at the first '=' only, so a value may contain more of them. Without one, find gives
    // npos and substr returns the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    // A flag written with a value, such as `--fast=1`, ends here too, since the comparisons above
    // match whole arguments.
    if (!takesValue(name)) return failure("unknown option '" + std::string(arg) + "'");
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (at + 1 < args.size()) {
      // Takes the next argument whatever it looks like: `--port --fast` makes `--fast` the device
      // path. The increment keeps the loop from reading it again as an option.
      value = args[++at];
    } else {
      return failure(std::string(name) + " needs a value");
    }

    if (name == "--port") {
      if (sawPort) return failure("--port given twice");
      if (value.empty()) return failure("--port needs a device path");
      sawPort = true;
      options.output = OutputKind::Port;
      options.portPath = std::string(value);
    } else if (name == "--scene") {
      const auto scene = sceneNamed(value);
      if (!scene) return failure("unknown scene '" + std::string(value) + "' (scenes: " + sceneList() + ")");
      options.items.push_back({scene, {}});
    } else if (name == "--baud") {
      const auto rate = baudRate(value);
      if (!rate)
        return failure("--baud needs a whole number from 1 to " + std::to_string(maxBaudRate) + ", not '" +
                       std::string(value) + "'");
      options.baudRate = *rate;
      // Set even when the rate equals the default, so that a replay can tell an explicit --baud
      // 115200, which overrides the file's rate, from no --baud at all. A repeated --baud replaces
      // the earlier one.
      options.baudGiven = true;
    } else if (name == "--replay") {
      if (value.empty()) return failure("--replay needs a raw line file");
      options.replayPath = std::string(value);
    } else {
      // Only --frames is left, as takesValue let no other name through.
      options.frameLimit = frameCount(value);
      if (!options.frameLimit)
        return failure("--frames needs a whole number from 1 to " + std::to_string(maxFrameLimit) + ", not '" +
                       std::string(value) + "'");
    }
  }
  // --pty changes no option, the pseudo-terminal being the default; it is remembered only for this
  // check.
  if (sawPty && sawPort) return failure("--pty and --port cannot be used together");
  // An empty replayPath means no replay, which is why an empty --replay value is refused above.
  // --fast, --baud, --pty and --port stay allowed beside it.
  if (!options.replayPath.empty() && (!options.items.empty() || options.frameLimit || options.once))
    return failure("--replay sends the file alone: no scenes, pictures, --frames or --once beside it");
  return {options, {}};
}

// The limits, defaults and scene names here are typed text, so a change to maxBaudRate, SimOptions
// or the scenes must be repeated by hand. The frame time comes from 320*240 codes + 4 header bytes
// + 1 end byte = 76,805 bytes: at 11,520 bytes/s about 6.7 s.
std::string_view helpText() {
  return R"(Usage: morqa-sim [OPTIONS] [IMAGE...]

Plays the device for Morqa Screen Capture: streams screen frames over a serial
line. Each frame is a 4-byte header (width, then height, each 16-bit
big-endian), one colour code 0x00-0xFE per pixel, row by row, then 0xFF.

Where to send:
  --pty          create a pseudo-terminal and stream to it (the default). The
                 first line on standard output is "device: PATH"; give PATH to
                 the viewer, e.g. MORQA_COM1=PATH morqa-capture, then press 1.
                 Frames flow only while something has PATH open; each time a
                 reader opens it, the current frame starts again from its header.
  --port PATH    stream to the serial port PATH, set to the --baud rate, 8
                 data bits, no parity, 1 stop bit, raw, no flow control.
  --baud N       the line's speed, any rate the port takes up to 12000000
                 (default 115200): the port's setting and the pace of the
                 stream. Give the viewer the same --baud N.

What to show, in the order given (default: every scene):
  --scene NAME   a built-in scene; may be given more than once.
                   chart    all 256 codes as a 16x16 grid of 20x15 cells, code
                            row*16+column; 0xFF cannot be a pixel (it ends the
                            frame), so its cell, bottom right, is sent as 0x00
                   motion   12 full-screen 320x240 frames of a moving picture
                   sizes    smaller frames, 160x120, 100x50, 32x240, 320x16 and
                            0x0, each drawn at the top left over the last
                   clamped  a 400x300 header with 400x300 codes; the viewer
                            keeps 320x240 of them, in rows of 320
                   short    a 320x240 header with codes for the top half only
  IMAGE          a PNG or PPM (P6 or P3) file, each pixel sent as the nearest
                 palette colour (never 0xFF). Pictures larger than 320x240 are
                 scaled down to fit, keeping their shape; smaller ones are sent
                 at their own size.

Replaying a device:
  --replay FILE  send the bytes of the raw line file FILE (what
                 morqa-capture --save-raw FILE writes) once, at the pace they
                 were recorded at; the line is set to the file's baud rate
                 unless --baud is given. A record cut short at the file's end
                 is left out.

Timing:
  --fast         send as fast as the line accepts (frames, or a --replay). Without it bytes are paced
                 as on an 8N1 line at the --baud rate, 10 bits a byte: at
                 115200 baud 11,520 bytes/s, so a full 320x240 frame takes
                 about 6.7 s (0.83 s at 921600).
  --frames N     stop after N frames (default: go on until interrupted).
  --once         show the list once, then stop.

  -h, --help     show this help.

Before stopping, the simulator waits (up to 10 s) until the reader has taken
the last bytes. SIGINT or SIGTERM stop it at once.
Exit status: 0 done or interrupted, 1 an image or the port failed,
2 bad arguments.
)";
}
