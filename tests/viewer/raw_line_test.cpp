// --save-raw, --play and morqa-sim --replay with no display: the real simulator and viewer on real
// pseudo-terminals, the raw files read back by the tests' own reader (support/raw_file_model.h),
// the PNGs compared byte for byte and decoded by Pillow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "picture_files.h"
#include "raw_file_model.h"
#include "screen_model.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/line_speed.h"
#include "tests/support/linux/device_line.h"
#include "tools/wire_frame.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent",
                                            "LSAN_OPTIONS=print_suppressions=0"};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> pngPathsOf(const std::string& output) {
  std::vector<std::string> paths;
  for (const std::string& line : linesOf(output))
    if (line.ends_with(".png") && !line.starts_with("Captured ")) paths.push_back(line);
  return paths;
}

// The PNG writer prints from a thread of its own: lines are found by their start, not their place.
std::string lineStarting(const std::string& output, const std::string& start) {
  for (const std::string& line : linesOf(output))
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

std::string simulatorDevice(const ChildProcess& simulator) {
  std::string found;
  eventually([&] {
    const std::string output = simulator.standardOutput();
    const std::size_t end = output.find('\n');
    if (output.rfind("device: ", 0) != 0 || end == std::string::npos) return false;
    found = output.substr(8, end - 8);
    return true;
  });
  return found;
}

int statusOf(ChildProcess& program, std::chrono::milliseconds patience = 60s) {
  const auto status = program.waitForExit(patience);
  EXPECT_TRUE(status) << "still running";
  return status.value_or(-1);
}

// Both runs wrote the same PNG files, in the same order, byte for byte.
void expectSamePngs(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(fileText(expected[i]) == fileText(got[i])) << "frame " << i << ": " << got[i];
}

std::string differencesFrom(const DecodedFrame& frame, const std::vector<std::uint32_t>& expected) {
  if (frame.width != 320 || frame.height != 240) return "picture is not 320x240";
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) wrong += frame.pixels[i] != expected[i];
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ";
}

// The pictures after each frame of each connection, as the viewer draws them.
std::vector<std::vector<std::uint32_t>> picturesOf(const RawFileContents& file) {
  std::vector<std::vector<std::uint32_t>> pictures;
  ScreenModel model;
  for (const auto& connection : framesOfEachConnection(file))
    for (const LineFrame& frame : connection) {
      model.feed(frame.width, frame.height, frame.codes);
      pictures.push_back(model.pixels);
    }
  return pictures;
}

TEST(RawLine, SavedLiveThenPlayedAndReplayedGivesTheSamePngsByteForByte) {
  TempDir folder;
  const std::string raw = folder / "line.raw";
  constexpr int frames = 19;  // sizes 5, motion 12, clamped, short
  ChildProcess simulator(
      MORQA_SIM_PATH, {},
      {"--pty", "--fast", "--once", "--scene", "sizes", "--scene", "motion", "--scene", "clamped", "--scene", "short"});
  const std::string device = simulatorDevice(simulator);
  ASSERT_NE(device, "") << simulator.standardError();
  ChildProcess live(MORQA_CAPTURE_PATH, noDisplay,
                    {"--no-window", "--port", device, "--save-raw", raw, "--verbose", "--png-dir", folder / "live",
                     "--frames", std::to_string(frames)});
  ASSERT_EQ(statusOf(live), 0) << live.standardError();
  const std::vector<std::string> livePngs = pngPathsOf(live.standardOutput());
  ASSERT_EQ(livePngs.size(), static_cast<std::size_t>(frames)) << live.standardOutput();

  // The file holds what the line delivered: its frames, and the end of the one connection.
  const auto file = readRawFile(raw);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->baudRate, 115200u);
  EXPECT_FALSE(file->endsInACutRecord);
  ASSERT_FALSE(file->records.empty());
  EXPECT_TRUE(file->records.back().bytes.empty()) << "no end of the connection";
  const auto connections = framesOfEachConnection(*file);
  ASSERT_GE(connections.front().size(), static_cast<std::size_t>(frames));
  const std::vector<std::string> lines = linesOf(live.standardOutput());
  EXPECT_EQ(lines.front(), "Saving the line to " + raw);
  const std::string saved = lineStarting(live.standardOutput(), "Saved ");
  EXPECT_EQ(saved.rfind("Saved " + std::to_string(bytesOf(file->records).size()) + " bytes, ", 0), 0u) << saved;
  const auto pictures = picturesOf(*file);
  std::string error;
  const auto last = decodePictures(livePngs.back(), error);
  ASSERT_TRUE(last) << error;
  EXPECT_EQ(differencesFrom(last->front(), pictures[frames - 1]), "");

  ChildProcess played(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--play", raw, "--verbose", "--png-dir", folder / "played"});
  ASSERT_EQ(statusOf(played), 0) << played.standardError();
  expectSamePngs(livePngs, pngPathsOf(played.standardOutput()));

  ChildProcess replaying(MORQA_SIM_PATH, {}, {"--pty", "--fast", "--replay", raw});
  const std::string again = simulatorDevice(replaying);
  ASSERT_NE(again, "") << replaying.standardError();
  ChildProcess second(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--port", again, "--verbose", "--png-dir", folder / "replayed", "--frames",
                       std::to_string(frames)});
  ASSERT_EQ(statusOf(second), 0) << second.standardError();
  expectSamePngs(livePngs, pngPathsOf(second.standardOutput()));
}

// The disk fills while the line is saved (a 1 MiB tmpfs of the test's own, inside unshare -m):
// the run says so within a second, goes on capturing to its end, ends with status 1, and the file,
// whole records only, holds what its end line counts and plays.
TEST(RawLine, AFullDiskIsSaidAtOnceAndTheFileHoldsWhatTheEndLineCounts) {
  if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root (CI runs as root)";
  TempDir folder;
  const std::string disk = folder / "disk", kept = folder / "kept.raw", raw = disk + "/line.raw";
  std::filesystem::create_directory(disk);
  DeviceSide device;
  constexpr int frameCount = 20, filling = 14;  // 14 frames of 76,805 bytes are past 1 MiB
  // The file lives on the tmpfs, seen only inside: it is copied out once the run has ended.
  const std::string script =
      "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 99; \"$2\" --no-window --port \"$3\" --save-raw \"$4\" "
      "--frames " +
      std::to_string(frameCount) + "; status=$?; cp \"$4\" \"$5\"; exit $status";
  ChildProcess run("/usr/bin/unshare", noDisplay,
                   {"-m", "sh", "-c", script, "sh", disk, MORQA_CAPTURE_PATH, device.portName(), raw, kept});
  ASSERT_TRUE(waitUntilOpened(device, 20s)) << run.standardError();
  const std::string stopLine =
      "morqa-capture: " + raw +
      ": No space left on device; saving stopped, the file ends where the disk stopped taking it\n";
  for (int i = 0; i < filling; ++i) ASSERT_TRUE(device.send(wireFrame(320, 240, patternCodes(320 * 240, i))));
  EXPECT_TRUE(eventually([&] { return run.standardError() == stopLine; }, 1s)) << run.standardError();
  EXPECT_FALSE(run.hasExited()) << "the capture did not go on";
  for (int i = filling; i < frameCount; ++i) ASSERT_TRUE(device.send(wireFrame(320, 240, patternCodes(320 * 240, i))));
  EXPECT_EQ(statusOf(run), 1) << run.standardError();
  EXPECT_EQ(run.standardError(), stopLine) << "said once, at once";
  EXPECT_NE(lineStarting(run.standardOutput(), "Captured " + std::to_string(frameCount) + " frames"), "")
      << run.standardOutput();

  const auto file = readRawFile(kept);
  ASSERT_TRUE(file) << "no raw file came out of the full disk";
  EXPECT_FALSE(file->endsInACutRecord);
  EXPECT_LE(std::filesystem::file_size(kept), 1024u * 1024u);
  std::size_t frames = 0;
  for (const auto& connection : framesOfEachConnection(*file)) frames += connection.size();
  EXPECT_GE(frames, 12u);
  EXPECT_LT(frames, static_cast<std::size_t>(filling));
  const std::string saved = lineStarting(run.standardOutput(), "Saved ");
  EXPECT_EQ(saved.rfind("Saved " + std::to_string(bytesOf(file->records).size()) + " bytes, " + std::to_string(frames) +
                            " frames, ",
                        0),
            0u)
      << saved;

  ChildProcess played(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--play", kept, "--verbose", "--png-dir", folder / "played"});
  EXPECT_EQ(statusOf(played), 0) << played.standardError();
  EXPECT_EQ(played.standardError(), "");
  EXPECT_EQ(pngPathsOf(played.standardOutput()).size(), frames);
}

// A kill at any moment, however fast the bytes come, leaves a file whose whole records are what the
// line delivered; playing it gives exactly the frames that ended in them.
TEST(RawLine, KilledWhileSavingAtFullSpeedTheFilePlaysAsItsWholeRecords) {
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 4; ++round) {
    const int delayMs = std::uniform_int_distribution<int>(20, 150 + round * 150)(random);
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    TempDir folder;
    const std::string raw = folder / "killed.raw";
    ChildProcess simulator(MORQA_SIM_PATH, {}, {"--pty", "--fast", "--scene", "sizes", "--scene", "motion"});
    const std::string device = simulatorDevice(simulator);
    ASSERT_NE(device, "") << simulator.standardError();
    ChildProcess saving(MORQA_CAPTURE_PATH, noDisplay, {"--no-window", "--port", device, "--save-raw", raw});
    ASSERT_TRUE(eventually([&] { return saving.standardOutput().find("Saving the line") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(saving.pid(), SIGKILL);
    EXPECT_EQ(statusOf(saving), 128 + SIGKILL);

    const auto file = readRawFile(raw);
    ASSERT_TRUE(file) << "the file does not parse to its last whole record";
    const auto pictures = picturesOf(*file);
    ChildProcess played(MORQA_CAPTURE_PATH, noDisplay,
                        {"--no-window", "--play", raw, "--verbose", "--png-dir", folder / "png"});
    ASSERT_EQ(statusOf(played), 0) << played.standardError();
    const std::vector<std::string> pngs = pngPathsOf(played.standardOutput());
    ASSERT_EQ(pngs.size(), pictures.size()) << played.standardOutput();
    // Pillow reads the first, the middle and the last back; the count says there are no others.
    for (const std::size_t i : {std::size_t{0}, pngs.size() / 2, pngs.size() - 1}) {
      if (pngs.empty()) break;
      std::string error;
      const auto decoded = decodePictures(pngs[i], error);
      ASSERT_TRUE(decoded) << error;
      EXPECT_EQ(differencesFrom(decoded->front(), pictures[i]), "") << "frame " << i;
    }
    const std::string end = lineStarting(played.standardOutput(), "Played ");
    EXPECT_EQ(end.find("is cut short") != std::string::npos, file->endsInACutRecord) << end;
    simulator.closeInput();
    kill(simulator.pid(), SIGTERM);
    statusOf(simulator);
  }
}

std::vector<std::uint8_t> header(std::uint16_t version = 1, std::uint16_t flags = 0) {
  std::vector<std::uint8_t> bytes = {'M', 'O', 'R', 'Q', 'A', 'R', 'A', 'W'};
  for (const unsigned value : {unsigned{version}, unsigned{flags}})
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
  bytes.insert(bytes.end(), {0x00, 0xC2, 0x01, 0x00});  // 115200
  bytes.insert(bytes.end(), 8, 0x00);
  return bytes;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A record of a 2x1 frame, 1 ms after the previous one.
const std::vector<std::uint8_t> frameRecord = {0xE8, 0x07, 0x07, 0x00, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0xFF};

std::vector<std::uint8_t> varint(std::uint64_t value) {
  std::vector<std::uint8_t> bytes;
  for (; value >= 0x80; value >>= 7) bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
  bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// A connection's end `micros` after the record before.
std::vector<std::uint8_t> endRecord(std::uint64_t micros) { return varint(micros) + std::vector<std::uint8_t>{0x00}; }

constexpr std::uint64_t latestMicros = std::uint64_t{1} << 62;

struct BadFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string problem;  // after "FILE: "
};

class BadRawFile : public ::testing::TestWithParam<BadFile> {};

// One line saying what and where, status 2, and no window: there is no display to open one on,
// which would end the program with status 1.
TEST_P(BadRawFile, IsOneLineAndStatus2BeforeAnyWindow) {
  TempDir folder;
  const std::string path = folder / "bad.raw";
  writeFile(path, GetParam().bytes);
  for (const bool headless : {false, true}) {
    std::vector<std::string> args = {"--play", path};
    if (headless) args.insert(args.end(), {"--no-window", "--verbose", "--png-dir", folder / "png"});
    ChildProcess viewer(MORQA_CAPTURE_PATH, noDisplay, args);
    EXPECT_EQ(statusOf(viewer), 2) << viewer.standardError();
    EXPECT_EQ(viewer.standardError(), path + ": " + GetParam().problem + "\n");
    EXPECT_EQ(viewer.standardOutput(), "");
  }
  const auto replay = [&] {
    ChildProcess sim(MORQA_SIM_PATH, {}, {"--pty", "--replay", path});
    EXPECT_EQ(statusOf(sim), 2);
    return sim.standardError();
  }();
  EXPECT_EQ(replay, "morqa-sim: " + path + ": " + GetParam().problem + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRawFile,
    ::testing::Values(
        BadFile{"Empty", {}, "not a raw line file: it is empty"},
        BadFile{"WrongMagic",
                std::vector<std::uint8_t>{'M', 'O', 'R', 'Q', 'A', 'X', 'A', 'W'} + std::vector<std::uint8_t>(16),
                "not a raw line file: it does not begin with MORQARAW at byte 5"},
        BadFile{"HeaderShort",
                {'M', 'O', 'R', 'Q', 'A', 'R', 'A', 'W', 1, 0},
                "not a raw line file: the header is cut short, 10 of 24 bytes at byte 10"},
        BadFile{"OtherVersion", header(2), "version 2 at byte 8: only version 1 is known"},
        BadFile{"Flags", header(1, 4), "flags 4 at byte 10: version 1 has none"},
        BadFile{"VarintOverTenBytes", header() + frameRecord + std::vector<std::uint8_t>(10, 0x80) + frameRecord,
                "a number longer than 10 bytes at byte 34"},
        BadFile{"VarintAbove64Bits",
                header() + std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00},
                "a number above 64 bits at byte 24"},
        BadFile{"RecordTooLong", header() + frameRecord + std::vector<std::uint8_t>{0x00, 0x81, 0x80, 0x04},
                "a record of 65537 bytes at byte 34: at most 65536"},
        // 2^62 us from the start is the last moment a record may have: one more is past it.
        BadFile{"MomentPastTheLastOne", header() + frameRecord + endRecord(latestMicros - 1000 + 1),
                "a time of 4611686018427386905 us at byte 34: it puts the record past 2^62 us from the start, which "
                "no clock reaches"},
        // A sum of 64-bit times that wraps to 0 is no earlier for it.
        BadFile{"TimesWrappingTheSum", header() + endRecord(latestMicros) + endRecord(0 - latestMicros),
                "a time of 13835058055282163712 us at byte 34: it puts the record past 2^62 us from the start, "
                "which no clock reaches"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RawLine, ACutRecordAtTheEndIsNoFaultAndTheEndLineSaysSo) {
  TempDir folder;
  const std::string path = folder / "cut.raw";
  // A whole frame, the end of its connection, then a record whose bytes stop short.
  writeFile(path, header() + frameRecord + std::vector<std::uint8_t>{0x01, 0x00} +
                      std::vector<std::uint8_t>{0x05, 0x07, 0x00, 0x02});
  ChildProcess viewer(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--play", path, "--verbose", "--png-dir", folder / "png"});
  EXPECT_EQ(statusOf(viewer), 0) << viewer.standardError();
  EXPECT_EQ(viewer.standardError(), "");
  const auto pngs = pngPathsOf(viewer.standardOutput());
  ASSERT_EQ(pngs.size(), 1u) << viewer.standardOutput();
  std::string error;
  const auto decoded = decodePictures(pngs[0], error);
  ASSERT_TRUE(decoded) << error;
  std::vector<std::uint32_t> expected(320 * 240, 0);
  expected[0] = FramePalette[0x0A], expected[1] = FramePalette[0x0B];
  EXPECT_EQ(differencesFrom(decoded->front(), expected), "");
  EXPECT_EQ(lineStarting(viewer.standardOutput(), "Played "),
            "Played 7 bytes in 2 records, 0.0 s of " + path + "; the record at byte 36 is cut short and was left out");
}

struct RuleCase {
  const char* name;
  void (*prepare)(const std::string& path, const std::string& elsewhere);
  bool force;
  std::string problem;  // after "morqa-capture: PATH"; empty when the file is taken
};

class SaveRawFileRules : public ::testing::TestWithParam<RuleCase> {};

// The rules of every capture file, checked before any port is opened.
TEST_P(SaveRawFileRules, AreTheCaptureFilesRules) {
  TempDir folder;
  const std::string path = folder / "line.raw", elsewhere = folder / "elsewhere";
  GetParam().prepare(path, elsewhere);
  std::vector<std::string> args = {"--no-window", "--port", "/nonexistent/ttyACM9", "--save-raw", path};
  if (GetParam().force) args.emplace_back("--force");
  ChildProcess viewer(MORQA_CAPTURE_PATH, noDisplay, args);
  const int status = statusOf(viewer);
  if (!GetParam().problem.empty()) {
    EXPECT_EQ(status, 2);
    EXPECT_EQ(viewer.standardError(), "morqa-capture: " + path + GetParam().problem + "\n");
    return;
  }
  // Taken: the port is absent, so the file holds the header alone, and a link was replaced, not
  // written through.
  EXPECT_EQ(status, 1) << viewer.standardError();
  const auto file = readRawFile(path);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->records.empty());
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  if (std::filesystem::exists(elsewhere)) {
    EXPECT_EQ(fileText(elsewhere), "keep me");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveRawFileRules,
    ::testing::Values(
        RuleCase{"NewFile", [](const std::string&, const std::string&) {}, false, ""},
        RuleCase{"ExistsWithoutForce", [](const std::string& p, const std::string&) { std::ofstream(p) << "old"; },
                 false, " already exists (give --force to replace it)"},
        RuleCase{"ExistsWithForce", [](const std::string& p, const std::string&) { std::ofstream(p) << "old"; }, true,
                 ""},
        RuleCase{"SymbolicLinkWithForceIsReplaced",
                 [](const std::string& p, const std::string& e) {
                   std::ofstream(e) << "keep me";
                   std::filesystem::create_symlink(e, p);
                 },
                 true, ""},
        RuleCase{"HardLinkWithForceIsReplaced",
                 [](const std::string& p, const std::string& e) {
                   std::ofstream(e) << "keep me";
                   std::filesystem::create_hard_link(e, p);
                 },
                 true, ""},
        RuleCase{"Folder", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); }, true,
                 " is a folder, not a file"},
        RuleCase{"Fifo", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0644); }, true,
                 " is a FIFO, not a file"},
        RuleCase{"Device",
                 [](const std::string& p, const std::string&) { std::filesystem::create_symlink("/dev/null", p); },
                 false, " already exists (give --force to replace it)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program's link planted under the name between the check that it is free and the open
// that makes the file (at that very moment, by a library loaded into the program): the open
// refuses to go through it, and what the link leads to is left as it was.
TEST(RawLine, ANamePlantedBeforeTheOpenIsNeverWrittenThrough) {
  TempDir folder;
  const std::string path = folder / "line.raw", theirs = folder / "theirs.txt";
  writeFile(theirs, {'t', 'h', 'e', 'i', 'r', 's'});
  ChildProcess viewer(
      MORQA_CAPTURE_PATH,
      {"DISPLAY", "WAYLAND_DISPLAY", "LSAN_OPTIONS=print_suppressions=0", "ASAN_OPTIONS=verify_asan_link_order=0",
       std::string("LD_PRELOAD=") + MORQA_PLANT_NAME_AT_OPEN_PATH, "MORQA_PLANT_NAME=" + path,
       "MORQA_PLANT_TARGET=" + theirs},
      {"--no-window", "--port", "/nonexistent/ttyACM9", "--save-raw", path});
  EXPECT_EQ(statusOf(viewer), 1);
  EXPECT_EQ(viewer.standardError(), "morqa-capture: " + path + ": File exists\n");
  EXPECT_EQ(fileText(theirs), "theirs") << "written through the planted link";
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the planting did not happen";
}

TEST(RawLine, SavingADeviceNodeItselfIsRefused) {
  ChildProcess viewer(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--port", "/nonexistent/ttyACM9", "--save-raw", "/dev/null", "--force"});
  EXPECT_EQ(statusOf(viewer), 2);
  EXPECT_EQ(viewer.standardError(), "morqa-capture: /dev/null is a device, not a file\n");
}

// Bytes as a reader of the replayed line gets them, each run with the time it came.
struct Arrival {
  Clock::time_point at;
  std::vector<std::uint8_t> bytes;
};

std::vector<Arrival> readUntil(int fd, std::size_t total, std::chrono::milliseconds patience) {
  std::vector<Arrival> arrivals;
  std::size_t got = 0;
  const auto deadline = Clock::now() + patience;
  while (got < total && Clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 50) != 1) continue;
    std::uint8_t buffer[4096];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read <= 0) continue;
    arrivals.push_back({Clock::now(), {buffer, buffer + read}});
    got += static_cast<std::size_t>(read);
  }
  return arrivals;
}

// Recorded from a device that paused 2 s between two frames, the file replays with the pause and
// with every byte in its order, on a line set to the rate it was recorded at.
TEST(RawLine, APauseInTheFileIsAPauseOnReplay) {
  TempDir folder;
  const std::string raw = folder / "paused.raw";
  DeviceSide device;
  ChildProcess saving(
      MORQA_CAPTURE_PATH, noDisplay,
      {"--no-window", "--port", device.portName(), "--save-raw", raw, "--frames", "2", "--baud", "250000"});
  ASSERT_TRUE(waitUntilOpened(device, 20s));
  const auto first = wireFrame(64, 48, patternCodes(64 * 48, 1)), second = wireFrame(32, 24, patternCodes(32 * 24, 2));
  ASSERT_TRUE(device.send(first));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(device.send(second));
  ASSERT_EQ(statusOf(saving), 0) << saving.standardError();

  int controller = -1, port = -1;
  ASSERT_EQ(openpty(&controller, &port, nullptr, nullptr, nullptr), 0);
  char name[128];
  ASSERT_EQ(ttyname_r(port, name, sizeof name), 0);
  ChildProcess replay(MORQA_SIM_PATH, {}, {"--port", name, "--replay", raw});
  const std::vector<Arrival> arrivals = readUntil(controller, first.size() + second.size(), 20s);
  EXPECT_EQ(statusOf(replay), 0) << replay.standardError();
  EXPECT_EQ(readRawFile(raw)->baudRate, 250000u);
  const auto speed = lineSpeedOf(port);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->output, 250000u);
  close(controller);
  close(port);

  std::vector<std::uint8_t> all;
  Clock::time_point firstDone{}, secondBegun{};
  for (const Arrival& arrival : arrivals) {
    if (all.size() < first.size() && all.size() + arrival.bytes.size() >= first.size()) firstDone = arrival.at;
    if (all.size() == first.size()) secondBegun = arrival.at;
    all.insert(all.end(), arrival.bytes.begin(), arrival.bytes.end());
  }
  EXPECT_TRUE(all == first + second) << all.size() << " bytes in a different order or amount";
  ASSERT_NE(secondBegun, Clock::time_point{}) << "the second frame came with the first";
  EXPECT_GT(secondBegun - firstDone, 1800ms);
  EXPECT_LT(secondBegun - firstDone, 2500ms);
}

// A record at the last moment a file may have, 2^62 us from the start, is due then: the replay
// sends the frame before it and waits, where a sum in the clock's nanoseconds would overflow and
// send it at once (or, checked, stop the program with a report).
TEST(RawLine, ARecordAtTheLastMomentIsWaitedForWithoutOverflowing) {
  TempDir folder;
  const std::string raw = folder / "last.raw";
  const auto later = wireFrame(2, 1, {0x0C, 0x0D});
  writeFile(raw, header() + frameRecord + varint(latestMicros - 1000) + varint(later.size()) + later);
  int controller = -1, port = -1;
  ASSERT_EQ(openpty(&controller, &port, nullptr, nullptr, nullptr), 0);
  char name[128];
  ASSERT_EQ(ttyname_r(port, name, sizeof name), 0);
  ChildProcess replay(MORQA_SIM_PATH, {}, {"--port", name, "--replay", raw});
  std::size_t got = 0;
  for (const Arrival& arrival : readUntil(controller, 7, 20s)) got += arrival.bytes.size();
  EXPECT_EQ(got, 7u) << "the first frame did not come";
  for (const Arrival& arrival : readUntil(controller, 1, 1500ms)) got += arrival.bytes.size();
  EXPECT_EQ(got, 7u) << "the record due 2^62 us after the start came at once";
  EXPECT_FALSE(replay.hasExited()) << replay.standardError();
  kill(replay.pid(), SIGTERM);
  statusOf(replay);
  EXPECT_EQ(replay.standardError(), "");
  close(controller);
  close(port);
}

}  // namespace
