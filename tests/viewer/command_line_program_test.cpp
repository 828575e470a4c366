// The program's answers to its command line, before it touches any display: with a video driver
// that cannot start, reaching SDL would end it with status 1 and SDL's complaint instead.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "picture_files.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

// Keeps the child from opening a window even when the test runs on a desktop: no video driver has
// this name, so an answer that came only after SDL started could not pass.
const std::vector<std::string> noVideo = {"DISPLAY", "SDL_VIDEODRIVER=nonexistent"};

// One row of the table: the arguments after the program's name, and what the process must leave
// behind. The output "<help>" is a marker and not literal text; other outputs and errors are
// compared whole, newline included.
struct Answer {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string output;
  std::string error;
};

class CommandLineAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(CommandLineAnswer, ComesBeforeAnyWindow) {
  const Answer& a = GetParam();
  ChildProcess program(MORQA_CAPTURE_PATH, noVideo, a.args);
  // Empty when the child outlives the limit, so the assertion below must come before the status is
  // read.
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, a.status);
  // Only the usage line is checked for help, as rfind from position 0 matches nothing but a
  // prefix.
  if (a.output == "<help>")
    EXPECT_EQ(program.standardOutput().rfind("Usage: morqa-capture [OPTION]...\n", 0), 0u) << program.standardOutput();
  else
    EXPECT_EQ(program.standardOutput(), a.output);
  // Compared even when the status is right, so a stray complaint on standard error fails the row
  // too.
  EXPECT_EQ(program.standardError(), a.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineAnswer,
    ::testing::Values(
        Answer{"Help", {"--help"}, 0, "<help>", ""},
        Answer{"Version", {"--version"}, 0, "morqa-capture " MORQA_VERSION "\n", ""},
        Answer{"UnknownOption",
               {"--port=2", "--loud"},
               2,
               "",
               "morqa-capture: unknown option '--loud' (see morqa-capture --help)\n"},
        // Help and the version are answered whatever else the line holds.
        Answer{"HelpBesideAnUnknownOption", {"--help", "--bogus"}, 0, "<help>", ""},
        Answer{"HelpAfterABadValue", {"--zoom=9", "--help"}, 0, "<help>", ""},
        Answer{"VersionBesideAMissingValue", {"--port", "--version"}, 0, "morqa-capture " MORQA_VERSION "\n", ""},
        Answer{"BadValue",
               {"--port", "12"},
               2,
               "",
               "morqa-capture: --port takes a key number from 1 to 8 or a device path, not '12' (see morqa-capture "
               "--help)\n"},
        Answer{"ZoomZero",
               {"--zoom", "0"},
               2,
               "",
               "morqa-capture: --zoom takes a whole number from 1 to 6, not '0' (see morqa-capture --help)\n"},
        Answer{"ZoomSeven",
               {"--zoom=7"},
               2,
               "",
               "morqa-capture: --zoom takes a whole number from 1 to 6, not '7' (see morqa-capture --help)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal has to come without --force and leave the old bytes alone. Status 2 is the one a bad
// command line gets, where a failed SDL start would give 1.
TEST(RecordOption, AnExistingFileIsRefusedBeforeAnyWindowAndKept) {
  const TempDir folder;
  const std::string file = folder / "old.gif";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the child starts.
  std::ofstream(file) << "an earlier recording";
  ChildProcess program(MORQA_CAPTURE_PATH, noVideo, {"--record", file, "--port=3"});
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 2);
  EXPECT_EQ(program.standardError(), "morqa-capture: " + file + " already exists (give --force to replace it)\n");
  std::ifstream in(file);
  // Read back after the exit, which catches a program that truncates the file first and complains
  // afterwards.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "an earlier recording");
}

}  // namespace
