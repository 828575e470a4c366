// The capture's writers in the test's own process, where the tests can outrun them on purpose and
// look at the files they leave.
#include <gtest/gtest.h>

#include <regex>

#include <fstream>
#include <iterator>

#include "capture/capture_file.h"
#include "capture/gif_recorder.h"
#include "picture_files.h"
#include "screen_model.h"

namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool publish(const std::string& folder, const std::string& text, std::string& chosen, std::string& error) {
  PendingFile file;
  return file.create(folder, error) && file.write(text.data(), text.size(), error) &&
         file.publish(pathIn(folder, "morqa-20260101-120000-000"), ".png", chosen, error);
}

TEST(PublishedFile, TakesTheFirstFreeNameAndNeverReplacesOne) {
  const TempDir folder;
  std::vector<std::string> chosen;
  // The same stem each time, as two shots in one millisecond have.
  for (const char* text : {"first", "second", "third"}) {
    std::string path, error;
    ASSERT_TRUE(publish(folder.path(), text, path, error)) << error;
    chosen.push_back(path);
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{folder / "morqa-20260101-120000-000.png",
                                              folder / "morqa-20260101-120000-000-2.png",
                                              folder / "morqa-20260101-120000-000-3.png"}));
  EXPECT_EQ(contentsOf(chosen[0]), "first");
  EXPECT_EQ(contentsOf(chosen[1]), "second");
  EXPECT_EQ(contentsOf(chosen[2]), "third");
  EXPECT_EQ(namesIn(folder.path()).size(), 3u) << "a temporary file was left behind";
}

TEST(PublishedFile, AnUnwritableFolderIsOneReasonAndLeavesNothing) {
  std::string path, error;
  EXPECT_FALSE(publish("/nonexistent/shots", "x", path, error));
  EXPECT_EQ(error, "/nonexistent/shots: No such file or directory");
}

TEST(NewFile, ExistingFileIsRefusedUnlessReplacing) {
  const TempDir folder;
  const std::string path = folder / "taken.gif";
  std::ofstream(path) << "keep me";
  std::string error;
  EXPECT_EQ(createFile(path, false, error), -1);
  EXPECT_EQ(error, path + ": File exists");
  EXPECT_EQ(contentsOf(path), "keep me");
  const int fd = createFile(path, true, error);
  ASSERT_GE(fd, 0) << error;
  EXPECT_TRUE(closeFile(fd, error));
  EXPECT_EQ(contentsOf(path), "");
}

// Frames pushed far faster than a GIF can be written: the pushes never wait, the drops are said
// once and counted, and the file still shows only pictures the window showed, in their order.
TEST(GifRecorderFallingBehind, DropsFramesButKeepsTheFileTrueToTheWindow) {
  const TempDir folder;
  const std::string path = folder / "fast.gif";
  static FrameCanvas unusedCanvas;
  static CodePicture picture;
  ScreenModel model;
  std::vector<std::vector<std::uint32_t>> shown{model.pixels};
  constexpr unsigned frames = 200;
  constexpr unsigned burst = 50;

  // Everything made first, so that the pushes come as fast as a tight loop allows.
  std::vector<std::vector<std::uint8_t>> sent;
  std::vector<std::pair<unsigned, unsigned>> sizes;
  std::vector<CodePicture> pictures(frames);
  for (unsigned i = 0; i < frames; ++i) {
    // Sizes that vary, so that a dropped frame leaves a part of the picture no later one covers.
    sizes.emplace_back(40 + (i * 37) % 280, 30 + (i * 53) % 210);
    const auto [width, height] = sizes.back();
    sent.push_back(noiseCodes(std::size_t{width} * height, i + 1));
    model.feed(width, height, sent.back());
    shown.push_back(model.pixels);
    pictures[i] = i == 0 ? picture : pictures[i - 1];
    for (unsigned y = 0; y < height; ++y)
      std::copy_n(sent.back().begin() + y * width, width, pictures[i].codes + y * 320);
  }

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    GifRecorder recorder(path, false, "");
    auto now = CaptureClock::now();
    recorder.open(picture, now);
    for (unsigned i = 0; i < frames; ++i) {
      // Bursts, with the writer let through between them: the first frame after the drops of a
      // burst is the one that must bring the file back to the window's picture.
      if (i % burst == 0) recorder.finish();
      now += std::chrono::milliseconds(20);
      recorder.push({sent[i].data(), static_cast<std::uint16_t>(sizes[i].first),
                     static_cast<std::uint16_t>(sizes[i].second), now, pictures[i], unusedCanvas});
    }
    recorder.close(now);
    recorder.finish();
  }
  const std::string output = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();

  // Noise costs the GIF encoder far more than its bytes cost the disk: the message says which.
  EXPECT_TRUE(std::regex_match(errors, std::regex(R"(Recording: encoding \([0-9]+% of the writer's time\) does not )"
                                                  R"(keep up, frames are dropped \(counted when it ends\)\n)")))
      << errors;
  unsigned long long written = 0, dropped = 0;
  ASSERT_EQ(
      std::sscanf(output.c_str(), "Recording to %*s\nRecorded %llu frames to %*s (%llu dropped", &written, &dropped), 2)
      << output;
  ASSERT_GT(dropped, 0u) << "the writer kept up: nothing was tested";
  EXPECT_EQ(written + dropped, frames + 1);

  std::string error;
  const auto read = decodePictures(path, error);

  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), written);
  std::size_t next = 0;
  for (std::size_t i = 0; i < read->size(); ++i) {
    while (next < shown.size() && (*read)[i].pixels != shown[next]) ++next;
    ASSERT_LT(next, shown.size()) << "frame " << i << " of the file is no picture the window showed after frame "
                                  << next;
    ++next;
  }
}

}  // namespace
