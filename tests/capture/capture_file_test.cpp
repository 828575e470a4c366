// The capture's file calls on the system the suite is built for (under Wine for Windows), in a
// scratch folder: names already taken by files the program did not write are never reused.
#include "capture/capture_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::size_t entriesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class CaptureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    fs::path path = fs::temp_directory_path() / ("morqa-capture-file-test-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(path)) << path;
    folder = path.string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string at(const std::string& name) const { return pathIn(folder, name); }

  std::string folder;
};

// Linux writes a capture file with no name until it is whole; Windows under a temporary one.
#ifdef _WIN32
constexpr std::size_t namesWhileWriting = 1;
constexpr bool removesEarlierRunsFiles = true;
#else
constexpr std::size_t namesWhileWriting = 0;
constexpr bool removesEarlierRunsFiles = false;  // it never leaves any
#endif

TEST_F(CaptureFileTest, PublishingPassesOverFilesOthersWroteAndLeavesThemAsTheyWere) {
  writeFile(at("morqa-20260101-120000-000.png"), "theirs");
  writeFile(at("morqa-20260101-120000-000-2.png"), "theirs too");
  std::string chosen, error;
  {
    PendingFile file;
    ASSERT_TRUE(file.create(folder, error)) << error;
    ASSERT_TRUE(file.write("ours", 4, error)) << error;
    ASSERT_TRUE(file.publishUnderFreeName(at("morqa-20260101-120000-000"), ".png", chosen, error)) << error;
    ASSERT_TRUE(file.close(error)) << error;
  }
  EXPECT_EQ(chosen, at("morqa-20260101-120000-000-3.png"));
  EXPECT_EQ(contentsOf(chosen), "ours");
  EXPECT_EQ(contentsOf(at("morqa-20260101-120000-000.png")), "theirs");
  EXPECT_EQ(contentsOf(at("morqa-20260101-120000-000-2.png")), "theirs too");
  EXPECT_EQ(entriesIn(folder), 3u) << "the temporary file was left behind";
}

TEST_F(CaptureFileTest, AFileNeverPublishedLeavesNothingAndAMissingFolderIsAReason) {
  std::string error;
  {
    PendingFile file;
    ASSERT_TRUE(file.create(folder, error)) << error;
    ASSERT_TRUE(file.write("half", 4, error)) << error;
    EXPECT_EQ(entriesIn(folder), namesWhileWriting);
  }
  EXPECT_EQ(entriesIn(folder), 0u);

  const std::string missing = at("missing");
  PendingFile file;
  EXPECT_FALSE(file.create(missing, error));
  EXPECT_EQ(error.rfind(missing + ": ", 0), 0u) << error;
  EXPECT_GT(error.size(), missing.size() + 2) << "the system's reason is missing";
}

// A recording is written on at offsets after it has its name, through the same descriptor.
TEST_F(CaptureFileTest, ANameIsTakenOnlyWhereFreeOrByReplacingAndTheFileGoesOnBeingWritten) {
  const std::string taken = at("run.gif");
  writeFile(taken, "keep me");
  std::string error;
  {
    PendingFile refused;
    ASSERT_TRUE(refused.create(folder, error)) << error;
    EXPECT_FALSE(refused.publishAs(taken, error));
    EXPECT_EQ(error, taken + ": already exists");
    EXPECT_EQ(contentsOf(taken), "keep me");
  }

  PendingFile file;
  ASSERT_TRUE(file.create(folder, error)) << error;
  ASSERT_TRUE(writeAt(file.descriptor(), 0, "abcdef", 6, error)) << error;
  ASSERT_TRUE(file.publishReplacing(taken, error)) << error;
  ASSERT_TRUE(writeAt(file.descriptor(), 2, "XY", 2, error)) << error;
  ASSERT_TRUE(writeAt(file.descriptor(), 6, "gh", 2, error)) << error;
  truncateTo(file.descriptor(), 7);
  ASSERT_TRUE(file.close(error)) << error;
  EXPECT_EQ(contentsOf(taken), "abXYefg");
  EXPECT_EQ(entriesIn(folder), 1u);
  EXPECT_TRUE(fileExists(taken));
  EXPECT_FALSE(fileExists(at("run-2.gif")));
}

// Where a file cannot be made without a name, a killed run's temporary files are removed by the
// next run that writes into the folder: only its own kind, and only those older than the run.
TEST_F(CaptureFileTest, EarlierRunsTemporaryFilesGoAndOnlyThose) {
  const std::string earlier = at(".morqa-4711-0.part"), running = at(".morqa-4712-0.part"), theirs = at("notes.part");
  for (const std::string& path : {earlier, running, theirs}) writeFile(path, "x");
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(earlier, longAgo);
  fs::last_write_time(theirs, longAgo);
  std::string error;
  PendingFile file;
  ASSERT_TRUE(file.create(folder, error)) << error;
  EXPECT_EQ(fs::exists(earlier), !removesEarlierRunsFiles);
  EXPECT_TRUE(fs::exists(running)) << "a file newer than this run was removed";
  EXPECT_TRUE(fs::exists(theirs)) << "a file of another program was removed";
}

TEST_F(CaptureFileTest, FoldersAreMadeWithTheirMissingParentsOnceAndNeverOverAFile) {
  std::string error;
  const std::string shots = at("shots");
  ASSERT_TRUE(makeFolder(shots, error)) << error;
  EXPECT_TRUE(fs::is_directory(shots));
  EXPECT_TRUE(makeFolder(shots, error)) << "a folder that is there already is fine: " << error;
  EXPECT_TRUE(folderTakesFiles(shots, error)) << error;
  EXPECT_EQ(entriesIn(shots), 0u) << "trying the folder left a file";
  EXPECT_EQ(notAFileReason(shots), "is a folder");

  // An account without its Pictures folder: the parents are made too, a trailing separator or not.
  EXPECT_FALSE(folderTakesFiles(at("missing"), error));
  for (const std::string& deeper : {pathIn(pathIn(at("missing"), "Pictures"), "Morqa Screen Capture"),
                                    pathIn(pathIn(at("other"), "a"), "b") + "/"}) {
    ASSERT_TRUE(makeFolder(deeper, error)) << deeper << ": " << error;
    EXPECT_TRUE(fs::is_directory(deeper)) << deeper;
    EXPECT_TRUE(folderTakesFiles(deeper, error)) << error;
  }

  // Over a file, or under one: the error names the place once, with why.
  const std::string file = at("file");
  writeFile(file, "x");
  EXPECT_FALSE(makeFolder(file, error));
  EXPECT_EQ(error, file + ": not a folder");
  EXPECT_EQ(notAFileReason(file), "");
  const std::string under = pathIn(pathIn(file, "a"), "b");
  EXPECT_FALSE(makeFolder(under, error));
  EXPECT_EQ(error.rfind(file, 0), 0u) << error;
  EXPECT_EQ(error.find(file, 1), std::string::npos) << "the path is said twice: " << error;
  EXPECT_GT(error.size(), error.find(": ") + 2) << "no reason given: " << error;
}

}  // namespace
