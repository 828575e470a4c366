/*
 * Checks the simulator's command line at two levels. The Arguments and BadArguments tests call the
 * parser directly and look at the options or the error text it returns. The SimCommandLine tests
 * run the real program through runSim and compare its exit status, standard output and standard
 * error: 0 for help, 2 for arguments that do not parse, 1 for a picture or port that cannot be
 * used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_process.h"
#include "tools/sim_options.h"

namespace {

using namespace std::chrono_literals;

// Gives a braced list a vector to become, so that the tests can write parse({"--once"}).
ParseResult parse(const std::vector<std::string_view>& args) { return parseArguments(args); }

TEST(Arguments, NoneMeansEveryScenePacedOnItsOwnPtyForEver) {
  const ParseResult parsed = parse({});
  // ASSERT rather than EXPECT: the lines below dereference the optional, so the test must stop
  // here when parsing failed, showing the parser's error.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->output, OutputKind::OwnPty);
  EXPECT_TRUE(parsed.options->items.empty());
  EXPECT_TRUE(parsed.options->paced);
  EXPECT_FALSE(parsed.options->once);
  EXPECT_FALSE(parsed.options->frameLimit);
  EXPECT_EQ(parsed.options->baudRate, 115200u);
}

TEST(Arguments, ScenesAndImagesKeepTheirOrder) {
  // Mixes both spellings of a value, "--scene short" and "--scene=chart", with pictures before and
  // after them. Neither "--scene" nor "--" becomes an item itself, hence five items from seven
  // arguments.
  const ParseResult parsed = parse({"a.png", "--scene", "short", "--scene=chart", "--", "--b.ppm", "-"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const auto& items = parsed.options->items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].imagePath, "a.png");
  EXPECT_EQ(items[1].scene, Scene::Short);
  EXPECT_EQ(items[2].scene, Scene::Chart);
  EXPECT_EQ(items[3].imagePath, "--b.ppm");  // after "--" everything is a picture
  EXPECT_EQ(items[4].imagePath, "-");
  // A picture item leaves its scene unset, which is how the two kinds of item are told apart.
  EXPECT_FALSE(items[0].scene);
}

TEST(Arguments, OutputAndTimingOptions) {
  const ParseResult parsed = parse({"--port", "/dev/ttyUSB1", "--fast", "--frames=25", "--once"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->output, OutputKind::Port);
  EXPECT_EQ(parsed.options->portPath, "/dev/ttyUSB1");
  EXPECT_FALSE(parsed.options->paced);
  EXPECT_TRUE(parsed.options->once);
  EXPECT_EQ(parsed.options->frameLimit, 25u);

  // The largest count accepted; BadArguments tries 1000000001, one more, and expects it refused.
  const ParseResult pty = parse({"--pty", "--frames", "1000000000"});
  ASSERT_TRUE(pty.options) << pty.error;
  EXPECT_EQ(pty.options->output, OutputKind::OwnPty);
  EXPECT_EQ(pty.options->frameLimit, maxFrameLimit);

  // Both ends of the accepted range, 1 and 12000000, and 250000, a rate without a B-constant in
  // Linux's termios. The first pair is spelled out because the element type of the list is deduced
  // from it; the others are bare braces.
  for (const auto& [text, rate] : {std::pair<std::string_view, std::uint32_t>{"--baud=921600", 921600},
                                   {"--baud=250000", 250000},
                                   {"--baud=1", 1},
                                   {"--baud=12000000", 12000000}}) {
    const ParseResult baud = parse({text});
    ASSERT_TRUE(baud.options) << baud.error;
    EXPECT_EQ(baud.options->baudRate, rate) << text;
  }
}

TEST(Arguments, HelpWinsOverEverythingAfterIt) {
  // In the second list "--bogus" would be an error by itself, as BadArguments shows; coming after
  // "--help" it must not spoil the result.
  for (const auto& args : {std::vector<std::string_view>{"-h"}, {"--fast", "--help", "--bogus"}}) {
    const ParseResult parsed = parse(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->showHelp);
  }
}

// One refused command line. `name` becomes the end of the test's name, so it must be unique and
// hold only letters and digits; `errorHas` need only be a part of the error.
struct BadCase {
  const char* name;
  std::vector<std::string_view> args;
  const char* errorHas;
};

class BadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, GiveOneLineSayingWhatIsWrong) {
  const ParseResult parsed = parse(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_NE(parsed.error.find(GetParam().errorHas), std::string::npos) << parsed.error;
  // The parser's text carries no newline, not even at its end.
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

// The number cases sit just outside the limits or try to slip past the conversion. 4294967297 is
// 2^32 + 1, which cut to 32 bits would be 1, a valid rate; the 23-digit frame count does not fit
// in 64 bits either. "2x" and "9600bps" start with a valid number, so they catch a parser that
// stops at the first other character.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    testing::Values(BadCase{"UnknownLongOption", {"--bogus"}, "unknown option '--bogus'"},
                    BadCase{"UnknownShortOption", {"-x"}, "unknown option '-x'"},
                    BadCase{"ValueForAFlag", {"--fast=yes"}, "unknown option '--fast=yes'"},
                    BadCase{"SceneWithoutValue", {"--scene"}, "--scene needs a value"},
                    BadCase{"UnknownScene",
                            {"--scene", "stars"},
                            "unknown scene 'stars' (scenes: chart, motion, sizes, clamped, short)"},
                    BadCase{
                        "ZeroFrames", {"--frames", "0"}, "--frames needs a whole number from 1 to 1000000000, not '0'"},
                    BadCase{"NegativeFrames", {"--frames=-3"}, "not '-3'"},
                    BadCase{"FramesNotANumber", {"--frames", "2x"}, "not '2x'"},
                    BadCase{"FramesJustTooMany", {"--frames", "1000000001"}, "not '1000000001'"},
                    BadCase{"FramesOverflow", {"--frames", "99999999999999999999999"}, "not '99999999999999999999999'"},
                    BadCase{"FramesEmpty", {"--frames="}, "not ''"},
                    BadCase{"BaudZero", {"--baud=0"}, "--baud needs a whole number from 1 to 12000000, not '0'"},
                    BadCase{"BaudNegative", {"--baud", "-9600"}, "not '-9600'"},
                    BadCase{"BaudAboveTheMost", {"--baud", "12000001"}, "not '12000001'"},
                    BadCase{"BaudOverflow", {"--baud=4294967297"}, "not '4294967297'"},
                    BadCase{"BaudWithUnit", {"--baud=9600bps"}, "not '9600bps'"},
                    BadCase{"BaudEmpty", {"--baud="}, "not ''"},
                    BadCase{"BaudWithoutValue", {"--baud"}, "--baud needs a value"},
                    BadCase{"PortWithoutValue", {"--port"}, "--port needs a value"},
                    BadCase{"PortEmpty", {"--port="}, "--port needs a device path"},
                    BadCase{"PortTwice", {"--port", "/dev/pts/1", "--port", "/dev/pts/2"}, "--port given twice"},
                    BadCase{"PtyAndPort", {"--pty", "--port", "/dev/pts/1"}, "cannot be used together"},
                    BadCase{"EmptyImagePath", {"a.png", ""}, "an empty image path"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The real program: what a user sees.
TEST(SimCommandLine, BadArgumentsExitTwoWithOneLineOnStandardError) {
  // A bad value, an unknown option and a rate one above the limit.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frames", "none"}, {"--colour"}, {"--baud", "12000001"}}) {
    const SimRun run = runSim(args, 30s);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "");
    // Must stop the test when empty: size() - 1 below would wrap round to the largest size_t.
    ASSERT_FALSE(run.err.empty());
    // The first newline is also the last character, so there is exactly one line and it is ended:
    // "ab\n" has size 3 and its newline at 2.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(run.err.rfind("morqa-sim: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

TEST(SimCommandLine, HelpExplainsTheLineAndTheScenes) {
  const SimRun run = runSim({"--help"}, 30s);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Looks for fragments only, so the help may be reworded around them, but these options, scenes
  // and figures must stay in it.
  for (const char* text :
       {"Usage: morqa-sim", "device: PATH", "--port PATH", "115200 baud", "--fast", "11,520 bytes/s", "--frames N",
        "--once", "chart", "motion", "sizes", "clamped", "short", "sent as 0x00", "PNG or PPM", "scaled down to fit"})
    EXPECT_NE(run.out.find(text), std::string::npos) << "help lacks: " << text;
}

TEST(SimCommandLine, AnUnusablePictureOrPortExitsOneNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // /dev/null exists and can be opened, so it reaches the terminal check, while the other two
  // paths fail as missing. The messages are compared whole, final newline included, so a second
  // line of output would fail too.
  for (const Case& c :
       {Case{{"/no/such/picture.png"}, "morqa-sim: /no/such/picture.png: No such file or directory\n"},
        Case{{"--port", "/dev/null", "--once"}, "morqa-sim: /dev/null: not a serial port (not a terminal device)\n"},
        Case{{"--port", "/no/such/tty"}, "morqa-sim: /no/such/tty: No such file or directory\n"}}) {
    const SimRun run = runSim(c.args, 30s);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
