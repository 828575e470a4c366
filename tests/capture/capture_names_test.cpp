// What the capture does with the names it is given, in the real program without a window: names
// of no format and names that are no file are refused before the port is touched, --force moves a
// new file over a name and never writes through it, and capture folders are checked at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/child_process.h"
#include "tests/support/linux/device_line.h"
#include "tools/wire_frame.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunResult {
  int status = -1;
  std::string errors;
  std::string output;
  bool portTouched = false;
};

// One headless run against a fresh device: one frame, or a refusal before the port is opened
// (which would switch the line to the program's settings).
RunResult runWith(std::vector<std::string> args, bool sendFrame) {
  DeviceSide device;
  const auto before = lineOf(device);
  args.insert(args.begin(), {"--no-window", "--port", device.portName(), "--frames", "1"});
  ChildProcess program(MORQA_CAPTURE_PATH, noDisplay, args);
  if (sendFrame && waitUntilOpened(device, 20s)) device.send(wireFrame(320, 240, patternCodes(320 * 240, 3)));
  RunResult run;
  const auto status = program.waitForExit(30s);
  run.status = status.value_or(-1);
  run.errors = program.standardError();
  run.output = program.standardOutput();
  const auto after = lineOf(device);
  run.portTouched = !before || !after || before->c_lflag != after->c_lflag || before->c_cflag != after->c_cflag;
  return run;
}

bool isGifWithImages(const std::string& path) {
  std::string error;
  const auto frames = decodePictures(path, error);
  return frames && !frames->empty();
}

struct NameCase {
  const char* test;
  const char* name;
  bool taken;
};

class RecordName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordName, OnlyANameOfAFormatIsTaken) {
  const TempDir folder;
  const std::string path = folder / GetParam().name;
  const RunResult run = runWith({"--record", path}, GetParam().taken);
  if (GetParam().taken) {
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(isGifWithImages(path));
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "morqa-capture: " + path + ": not a name for a recording; recordings are written as .gif files\n");
    EXPECT_FALSE(run.portTouched);
    EXPECT_TRUE(namesIn(folder.path()).empty()) << "a file was made";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordName,
                         ::testing::Values(NameCase{"OtherFormat", "x.png", false}, NameCase{"NoExtension", "x", false},
                                           NameCase{"UpperCase", "x.GIF", true},
                                           NameCase{"GifThenOther", "x.gif.png", false}),
                         [](const auto& info) { return std::string(info.param.test); });

// What --force finds under the name, and what must become of the name and of the file beside it.
enum class Found { Symlink, DanglingSymlink, HardLink, Fifo, Folder };

struct ForceCase {
  const char* test;
  Found found;
  bool replaced;  // the name becomes the recording; otherwise refused with status 2
};

class ForceOver : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceOver, ReplacesTheNameAndNeverWritesThroughIt) {
  const TempDir folder;
  const std::string name = folder / "run.gif", other = folder / "other.txt";
  switch (GetParam().found) {
    case Found::Symlink:
      std::ofstream(other) << "their file";
      fs::create_symlink(other, name);
      break;
    case Found::DanglingSymlink:
      fs::create_symlink(other, name);
      break;
    case Found::HardLink:
      std::ofstream(other) << "their file";
      fs::create_hard_link(other, name);
      break;
    case Found::Fifo:
      ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
      break;
    case Found::Folder:
      fs::create_directory(name);
      break;
  }
  const RunResult run = runWith({"--record", name, "--force"}, GetParam().replaced);
  const fs::file_status status = fs::symlink_status(name);
  if (GetParam().replaced) {
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(status.type(), fs::file_type::regular) << "the name was not replaced by a file";
    EXPECT_TRUE(isGifWithImages(name));
    if (GetParam().found == Found::DanglingSymlink)
      EXPECT_FALSE(fs::exists(fs::symlink_status(other))) << "a file was made at the link's target";
    else
      EXPECT_EQ(contentsOf(other), "their file") << "the other file was written through the name";
  } else {
    EXPECT_EQ(run.status, 2);
    const std::string kind = GetParam().found == Found::Fifo ? "is a named pipe" : "is a folder";
    EXPECT_EQ(run.errors,
              "morqa-capture: " + name + " " + kind + ": a recording is only ever put where a file or nothing is\n");
    EXPECT_FALSE(run.portTouched);
    EXPECT_EQ(status.type(), GetParam().found == Found::Fifo ? fs::file_type::fifo : fs::file_type::directory);
  }
  std::vector<std::string> left = namesIn(folder.path());
  std::erase(left, "run.gif");
  std::erase(left, "other.txt");
  EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
}

INSTANTIATE_TEST_SUITE_P(Table, ForceOver,
                         ::testing::Values(ForceCase{"Symlink", Found::Symlink, true},
                                           ForceCase{"DanglingSymlink", Found::DanglingSymlink, true},
                                           ForceCase{"HardLink", Found::HardLink, true},
                                           ForceCase{"Fifo", Found::Fifo, false},
                                           ForceCase{"Folder", Found::Folder, false}),
                         [](const auto& info) { return std::string(info.param.test); });

// A file another program puts under the --record name after the start-up check, before the
// recording's first image: without --force it is left as it is, and the run says so and fails.
TEST(RecordName, TakenAfterTheStartUpCheckIsLeftAloneWithoutForce) {
  const TempDir folder;
  const std::string path = folder / "run.gif";
  DeviceSide device;
  ChildProcess program(MORQA_CAPTURE_PATH, noDisplay,
                       {"--no-window", "--port", device.portName(), "--frames", "1", "--record", path});
  ASSERT_TRUE(waitUntilOpened(device, 20s)) << program.standardError();
  std::ofstream(path) << "their file";
  ASSERT_TRUE(device.send(wireFrame(320, 240, patternCodes(320 * 240, 3))));
  EXPECT_EQ(program.waitForExit(30s), 1) << program.standardError();
  EXPECT_EQ(contentsOf(path), "their file");
  EXPECT_EQ(program.standardError(), "Not recording: " + path + ": already exists\n");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"run.gif"}) << "a file was left beside it";
}

struct SharedNameCase {
  const char* test;
  // The arguments for a folder holding `real/` and `link` (a symbolic link to it); the error's
  // words between "morqa-capture: " and " lead to the same place", empty when the run is fine.
  std::vector<std::string> (*args)(const std::string& folder);
  std::string (*shared)(const std::string& folder);
};

class SharedName : public ::testing::TestWithParam<SharedNameCase> {};

// Two captures under one name would write over each other while running: refused at start-up,
// before the port or any file, however the name is spelled.
TEST_P(SharedName, IsRefusedAtStartUp) {
  const TempDir folder;
  fs::create_directory(folder / "real");
  fs::create_directory_symlink("real", folder / "link");
  const RunResult run = runWith(GetParam().args(folder.path()), GetParam().shared(folder.path()).empty());
  std::vector<std::string> made = namesIn(folder / "real");
  if (GetParam().shared(folder.path()).empty()) {
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(made.empty());
    return;
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "morqa-capture: " + GetParam().shared(folder.path()) +
                            " lead to the same place: give each a name of its own\n");
  EXPECT_FALSE(run.portTouched);
  EXPECT_TRUE(made.empty()) << "made before the refusal: " << made.front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedName,
    ::testing::Values(
        SharedNameCase{
            "RecordAndSaveRaw",
            [](const std::string& f) {
              return std::vector<std::string>{"--record", f + "/real/same.gif", "--save-raw", f + "/real/same.gif"};
            },
            [](const std::string& f) {
              return "--record " + f + "/real/same.gif and --save-raw " + f + "/real/same.gif";
            }},
        SharedNameCase{
            "PngDirAndRecord",
            [](const std::string& f) {
              return std::vector<std::string>{"--png-dir", f + "/real/pd.gif", "--record", f + "/real/pd.gif"};
            },
            [](const std::string& f) { return "--record " + f + "/real/pd.gif and --png-dir " + f + "/real/pd.gif"; }},
        // The folder's link and the folder, "..", and a trailing separator: each the same place.
        SharedNameCase{
            "ThroughALinkedFolder",
            [](const std::string& f) {
              return std::vector<std::string>{"--record", f + "/link/run.gif", "--save-raw", f + "/real/run.gif"};
            },
            [](const std::string& f) {
              return "--record " + f + "/link/run.gif and --save-raw " + f + "/real/run.gif";
            }},
        SharedNameCase{"ThroughDotDot",
                       [](const std::string& f) {
                         return std::vector<std::string>{"--save-raw", f + "/real/../real/line.raw", "--png-dir",
                                                         f + "/real/line.raw/"};
                       },
                       [](const std::string& f) {
                         return "--save-raw " + f + "/real/../real/line.raw and --png-dir " + f + "/real/line.raw/";
                       }},
        SharedNameCase{"EachItsOwn",
                       [](const std::string& f) {
                         return std::vector<std::string>{"--record",          f + "/real/run.gif", "--save-raw",
                                                         f + "/link/run.raw", "--png-dir",         f + "/real/run"};
                       },
                       [](const std::string&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.test); });

struct PrintedNameCase {
  const char* test;
  bool port;  // the name is the port's, which does not exist; else a capture's, of a run of one frame
  std::vector<std::string> (*args)(const std::string& folder);
  // What the lines must hold, the names' control characters written as escapes.
  std::vector<std::string> (*said)(const std::string& folder);
};

class PrintedName : public ::testing::TestWithParam<PrintedNameCase> {};

// A name holding a newline or an escape sequence is said with them escaped: every line stays one
// line, and nothing reaches the terminal that would steer it.
TEST_P(PrintedName, HasItsControlCharactersEscaped) {
  const TempDir folder;
  RunResult run;
  if (GetParam().port) {
    ChildProcess program(MORQA_CAPTURE_PATH, noDisplay, GetParam().args(folder.path()));
    run.status = program.waitForExit(30s).value_or(-1);
    run.errors = program.standardError();
    run.output = program.standardOutput();
  } else {
    run = runWith(GetParam().args(folder.path()), true);
  }
  EXPECT_EQ(run.status, GetParam().port ? 1 : 0) << run.errors;
  const std::string all = run.output + run.errors;
  for (const char c : all)
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
        << "a control character " << int(c) << " in:\n"
        << all;
  for (const std::string& words : GetParam().said(folder.path()))
    EXPECT_NE(all.find(words), std::string::npos) << words << "\nnot in:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintedName,
    ::testing::Values(
        // C0, DEL and C1 (CSI as UTF-8 writes it) escaped; a backslash is a backslash.
        PrintedNameCase{
            "PortPath", true,
            [](const std::string&) {
              return std::vector<std::string>{"--no-window", "--port", "/nonexistent/tty\nX\x1b[31m\x7f\xc2\x9b\\b"};
            },
            [](const std::string&) {
              return std::vector<std::string>{
                  "/nonexistent/tty\\nX\\x1b[31m\\x7f\\xc2\\x9b\\b: No such file or directory\n"};
            }},
        PrintedNameCase{"RecordingAndPngFolder", false,
                        [](const std::string& f) {
                          return std::vector<std::string>{"--record", f + "/run\n1.gif", "--png-dir",
                                                          f + "/shots\x1b]0;owned\x07", "--verbose"};
                        },
                        [](const std::string& f) {
                          return std::vector<std::string>{"into " + f + "/shots\\x1b]0;owned\\x07",
                                                          "Recorded 1 frame to " + f + "/run\\n1.gif\n",
                                                          "\n" + f + "/shots\\x1b]0;owned\\x07/morqa-"};
                        }},
        PrintedNameCase{"SavedLineFile", false,
                        [](const std::string& f) {
                          return std::vector<std::string>{"--save-raw", f + "/line\r\t.raw"};
                        },
                        [](const std::string& f) {
                          return std::vector<std::string>{"Saving the line to " + f + "/line\\r\\t.raw\n",
                                                          " s to " + f + "/line\\r\\t.raw\n"};
                        }}),
    [](const auto& info) { return std::string(info.param.test); });

TEST(CaptureFolders, AreCheckedAtStartUpAndMadeWhenMissing) {
  const TempDir folder;
  const std::string file = folder / "a-file";
  std::ofstream(file) << "x";

  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: the run succeeds
  };
  const std::vector<Case> cases = {
      {{"--record", folder / "missing/run.gif"}, "--record " + folder / "missing: No such file or directory"},
      {{"--png-dir", file}, "--png-dir " + file + ": not a folder"},
      {{"--png-dir", file + "/shots"}, "--png-dir " + file + "/shots: Not a directory"},
      {{"--capture-dir", folder / "shots"}, ""},
      // The folders above it too: the Pictures folder of an account that has none.
      {{"--capture-dir", folder / "Pictures/Morqa Screen Capture"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = runWith(c.args, c.error.empty());
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_TRUE(fs::is_directory(c.args.back()));
    } else {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.errors, "morqa-capture: " + c.error + "\n");
      EXPECT_FALSE(run.portTouched);
    }
  }
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace
