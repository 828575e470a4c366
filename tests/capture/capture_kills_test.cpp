// Kills at the capture's own writes, put there by strace's fault injection: whichever write of a
// recording or a PNG the program dies at, a name holds a whole file or nothing, and nothing else is
// left in the folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "picture_files.h"
#include "screen_model.h"
#include "tests/support/child_process.h"
#include "tests/support/linux/device_line.h"
#include "tools/wire_frame.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

// The program under strace, killed at the `call`'s `nth` time in any of its threads; frames a few
// ticks apart until it is gone. What it was killed by, or -1 when it outlived the frames.
int runKilledAt(const std::string& call, int nth, const std::vector<std::string>& args) {
  DeviceSide device;
  std::vector<std::string> traced = {"-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=" + call,
                                     "-e",
                                     "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(nth),
                                     MORQA_CAPTURE_PATH,
                                     "--no-window",
                                     "--port",
                                     device.portName()};
  traced.insert(traced.end(), args.begin(), args.end());
  ChildProcess program("/usr/bin/strace", noDisplay, traced);
  EXPECT_TRUE(waitUntilOpened(device, 20s)) << program.standardError();
  for (unsigned i = 0; i < 20; ++i) {
    if (!device.send(wireFrame(160, 120, patternCodes(160 * 120, i + 1)), 2s)) break;
    if (program.waitForExit(60ms)) break;
  }
  const auto status = program.waitForExit(5s);
  if (!status) {
    kill(program.pid(), SIGTERM);
    program.waitForExit(10s);
    return -1;
  }
  return *status;
}

struct KillCase {
  const char* call;
  int nth;
};

std::string caseName(const ::testing::TestParamInfo<KillCase>& info) {
  return std::string(info.param.call) + "_" + std::to_string(info.param.nth);
}

class RecordingKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(RecordingKilled, LeavesNoFileOrAWholeGifWithAnImage) {
  const TempDir folder;
  const std::string file = folder / "killed.gif";
  const int status = runKilledAt(GetParam().call, GetParam().nth, {"--record", file});
  EXPECT_EQ(status, 128 + SIGKILL) << "the kill was not at a write the recording makes";
  const std::vector<std::string> names = namesIn(folder.path());
  if (names.empty()) return;
  EXPECT_EQ(names, std::vector<std::string>{"killed.gif"});
  std::string error;
  const auto frames = decodePictures(file, error);
  ASSERT_TRUE(frames) << error;
  EXPECT_GE(frames->size(), 1u);
}

// The first image's three writes, its naming and the second image's writes.
INSTANTIATE_TEST_SUITE_P(Table, RecordingKilled,
                         ::testing::Values(KillCase{"pwrite64", 1}, KillCase{"pwrite64", 2}, KillCase{"pwrite64", 3},
                                           KillCase{"linkat", 1}, KillCase{"pwrite64", 4}, KillCase{"pwrite64", 5},
                                           KillCase{"pwrite64", 6}),
                         caseName);

class PngsKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(PngsKilled, LeaveOnlyFinishedPngs) {
  const TempDir folder;
  const int status = runKilledAt(GetParam().call, GetParam().nth, {"--png-dir", folder.path()});
  EXPECT_EQ(status, 128 + SIGKILL) << "the kill was not at a write the PNGs make";
  for (const std::string& name : namesIn(folder.path())) {
    EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
    std::string error;
    const auto frames = decodePictures(folder / name, error);
    ASSERT_TRUE(frames) << name << ": " << error;
    EXPECT_EQ(frames->size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PngsKilled,
                         ::testing::Values(KillCase{"pwrite64", 1}, KillCase{"linkat", 1}, KillCase{"pwrite64", 2},
                                           KillCase{"linkat", 2}, KillCase{"pwrite64", 3}),
                         caseName);

}  // namespace
