// The capture's writers in the test's own process, where the tests can outrun them on purpose and
// look at the files they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "capture/capture_file.h"
#include "capture/recorder.h"
#include "picture_files.h"
#include "screen_model.h"
#include "stream/screen_stream.h"

namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool publish(const std::string& folder, const std::string& text, std::string& chosen, std::string& error) {
  PendingFile file;
  return file.create(folder, error) && file.write(text.data(), text.size(), error) &&
         file.publishUnderFreeName(pathIn(folder, "morqa-20260101-120000-000"), ".png", chosen, error) &&
         file.close(error);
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

// Frames pushed far faster than a GIF can be written: the pushes never wait, the drops are said
// once and counted, and the file still shows only pictures the window showed, in their order,
// ending on the last one.
TEST(RecorderFallingBehind, DropsFramesButKeepsTheFileTrueToTheWindow) {
  const TempDir folder;
  const std::string path = folder / "fast.gif";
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
    Recorder recorder(path, false, "");
    // Far from now, so that the recorder's own clock never ends a tick these frames fall in.
    auto now = CaptureClock::now() + std::chrono::hours(1);
    recorder.open(picture, now);
    for (unsigned i = 0; i < frames; ++i) {
      // Bursts, with the writer let through between them: the first frame after the drops of a
      // burst is the one that must bring the file back to the window's picture.
      if (i % burst == 0) recorder.finish();
      now += std::chrono::milliseconds(20);
      recorder.push({sent[i].data(), static_cast<std::uint16_t>(sizes[i].first),
                     static_cast<std::uint16_t>(sizes[i].second), now, pictures[i], wholePicture});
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
  // The last burst ends with the queue full, so its last frames find no slot: the end of the
  // recording has to bring their picture.
  EXPECT_EQ(read->back().pixels, shown.back()) << "the file does not end on the window's last picture";
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// The window's picture in codes, as the fan-out keeps it.
struct CodeModel {
  CodePicture picture{};
  void draw(const std::uint8_t* codes, unsigned width, unsigned height) {
    for (unsigned y = 0; y < height; ++y) std::copy_n(codes + y * width, width, picture.codes + y * 320);
  }
  std::vector<std::uint32_t> pixels() const {
    std::vector<std::uint32_t> rgb(320 * 240);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = FramePalette[picture.codes[i]];
    return rgb;
  }
};

// Far from now, so that the recorder's own clock never ends a tick the test's frames fall in.
CaptureClock::time_point farStart() { return CaptureClock::now() + std::chrono::hours(1); }

std::string quietly(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run();
  std::string errors = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  return errors;
}

std::uint64_t sizeOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::uint64_t>(in.tellg());
}

// The real decoder fed at the real line rate of 115,200 baud (ten bits a byte), by the clock the
// recorder is given: a minute of the line takes a moment of the test.
class LineRateFeed {
 public:
  static constexpr std::chrono::nanoseconds byteTime{1'000'000'000LL * 10 / 115200};

  LineRateFeed(Recorder& recorder, CaptureClock::time_point start) : now(start) {
    feeding = this;
    clearFrameStore();
    startConnection();
    setFrameEndHandler(frameDone);
    this->recorder = &recorder;
    recorder.open(model.picture, now);
  }
  ~LineRateFeed() {
    setFrameEndHandler(nullptr);
    feeding = nullptr;
  }

  void feed(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
      now += byteTime;
      decodeBytes(&byte, 1);
    }
  }
  void end() {
    recorder->close(now);
    recorder->finish();
  }

 private:
  static void frameDone(const FrameStore& frame) {
    LineRateFeed& self = *feeding;
    self.model.draw(frame.cells, frame.width, frame.height);
    self.recorder->push({frame.cells, frame.width, frame.height, self.now, self.model.picture, {}});
    // The writer let through now and then: this measures what is stored, not what is dropped.
    if (++self.frames % 16 == 0) self.recorder->finish();
  }

  static inline LineRateFeed* feeding = nullptr;
  Recorder* recorder = nullptr;
  CodeModel model;
  CaptureClock::time_point now;
  std::uint64_t frames = 0;
};

// A header of 320 x 240 and the end byte at once: each redraws the whole picture, unchanged.
TEST(RecordingSize, HalfAMinuteOfFiveByteFramesAddsNextToNothing) {
  const TempDir folder;
  const std::string path = folder / "empty-frames.gif";
  constexpr std::size_t seconds = 30;
  constexpr std::size_t frames = seconds * 115200 / 10 / 5;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < frames; ++i) bytes.insert(bytes.end(), {0x01, 0x40, 0x00, 0xF0, 0xFF});
  Recorder recorder(path, false, "");
  EXPECT_EQ(quietly([&] {
              LineRateFeed line(recorder, farStart());
              line.feed(bytes);
              line.end();
            }),
            "");
  EXPECT_FALSE(recorder.failed());
  EXPECT_LT(sizeOf(path), 20'000u) << "from " << bytes.size() << " bytes of frames that change nothing";
  std::string error;
  const auto read = decodePictures(path, error);
  ASSERT_TRUE(read) << error;
  EXPECT_LE(read->size(), 3u);
}

TEST(RecordingSize, NoiseAtTheLineRateGrowsTheFileByLessThanThreeTimesWhatArrives) {
  const TempDir folder;
  const std::string path = folder / "noise.gif";
  const std::vector<std::uint8_t> bytes = noiseCodes(10 * 115200 / 10, 17);
  // noiseCodes never makes the end byte: put one in now and then, as noise has it.
  std::vector<std::uint8_t> line = bytes;
  std::replace(line.begin(), line.end(), std::uint8_t{0x7F}, std::uint8_t{0xFF});
  Recorder recorder(path, false, "");
  quietly([&] {
    LineRateFeed feed(recorder, farStart());
    feed.feed(line);
    feed.end();
  });
  EXPECT_FALSE(recorder.failed());
  EXPECT_LT(sizeOf(path), 3 * line.size());
  std::string error;
  EXPECT_TRUE(decodePictures(path, error)) << error;
}

// Frames at chosen moments after the recording's start; a frame of no size repeats the last.
struct Moment {
  int atMs;
  unsigned width, height;
  unsigned seed;
};

struct Timing {
  const char* name;
  std::vector<Moment> frames;
  int endMs;
};

class RecordingTiming : public ::testing::TestWithParam<Timing> {};

TEST_P(RecordingTiming, DelaysAreWholeTicksAddingUpToTheWallTimeAndEachImageIsTheWindowThen) {
  const Timing& timing = GetParam();
  const TempDir folder;
  const std::string path = folder / "timed.gif";
  const auto start = farStart();
  CodeModel model;
  model.draw(patternCodes(320 * 240, 1).data(), 320, 240);
  std::vector<std::pair<int, std::vector<std::uint32_t>>> shown{{0, model.pixels()}};
  Recorder recorder(path, false, "");
  quietly([&] {
    recorder.open(model.picture, start);
    std::vector<std::uint8_t> codes;
    for (const Moment& moment : timing.frames) {
      if (moment.seed != 0) codes = patternCodes(std::size_t{moment.width} * moment.height, moment.seed);
      model.draw(codes.data(), moment.width, moment.height);
      shown.emplace_back(moment.atMs, model.pixels());
      recorder.push({codes.data(),
                     static_cast<std::uint16_t>(moment.width),
                     static_cast<std::uint16_t>(moment.height),
                     start + std::chrono::milliseconds(moment.atMs),
                     model.picture,
                     {}});
    }
    recorder.close(start + std::chrono::milliseconds(timing.endMs));
    recorder.finish();
  });
  std::string error;
  const auto read = decodePictures(path, error);
  ASSERT_TRUE(read) << error;
  ASSERT_FALSE(read->empty());

  // What the window showed at a moment: every frame that came before it.
  const auto windowAt = [&](int ms) {
    std::size_t last = 0;
    while (last + 1 < shown.size() && shown[last + 1].first < ms) ++last;
    return shown[last].second;
  };
  int at = 0;
  for (std::size_t i = 0; i < read->size(); ++i) {
    const DecodedFrame& image = (*read)[i];
    EXPECT_GE(image.durationMs, 20) << "image " << i;
    const bool last = i + 1 == read->size();
    // The last image may hold what came in the end's own part-tick too.
    EXPECT_TRUE(image.pixels == windowAt(at) || (last && image.pixels == shown.back().second))
        << "image " << i << " at " << at << " ms is not the window's picture then";
    at += image.durationMs;
  }
  EXPECT_EQ((*read).back().pixels, shown.back().second) << "the last picture is not stored";
  // The end is rounded to the formats' hundredths; a last picture of the end's own part-tick
  // shows for a tick after the image before it, which may run two ticks past the end.
  EXPECT_GE(at + 5, timing.endMs) << "the delays fall short of the recording's time";
  EXPECT_LT(at, timing.endMs + 40) << "the delays run past the recording's time";
  // No picture at a tick's end is lost: one image per distinct picture there and the last, no more.
  std::vector<std::vector<std::uint32_t>> atTickEnds{shown[0].second};
  for (int end = 20; end < timing.endMs; end += 20)
    if (windowAt(end) != atTickEnds.back()) atTickEnds.push_back(windowAt(end));
  if (shown.back().second != atTickEnds.back()) atTickEnds.push_back(shown.back().second);
  EXPECT_EQ(read->size(), atTickEnds.size()) << "not one image for each picture at a tick's end and the last";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordingTiming,
    ::testing::Values(
        Timing{"MergedWithinATickAndUnchangedFrames",
               {{5, 100, 80, 2},
                {12, 60, 60, 3},
                {50, 320, 240, 4},
                {51, 320, 240, 0},
                {200, 40, 40, 5},
                {230, 200, 10, 6},
                {233, 10, 200, 7}},
               241},
        Timing{
            "EndRightAfterFramesOfEveryTick", {{3, 50, 50, 2}, {25, 60, 60, 3}, {41, 70, 70, 4}, {44, 80, 80, 5}}, 47},
        Timing{"ShorterThanATick", {{2, 50, 50, 2}, {5, 30, 90, 3}}, 9},
        // The end's part-tick brings back what the file shows while the tick before
        // it left another picture.
        Timing{"EndsOnThePictureBeforeTheLastTicks", {{10, 320, 240, 2}, {30, 320, 240, 3}, {45, 320, 240, 2}}, 50},
        Timing{
            "EndsOnTheFilesPictureWithinTheTickAfterIt", {{10, 320, 240, 2}, {25, 320, 240, 3}, {27, 320, 240, 2}}, 50},
        Timing{"LongQuietBetween", {{10, 50, 50, 2}, {5000, 320, 240, 3}, {5001, 320, 240, 0}}, 9000},
        Timing{"NothingChanges", {{30, 320, 240, 1}}, 500}),
    [](const auto& info) { return std::string(info.param.name); });

// The r key twice, and twice again: the second file's time starts at its own start.
TEST(SecondRecording, DelaysStartFromItsOwnStart) {
  const TempDir folder;
  const auto start = farStart();
  CodeModel model;
  Recorder recorder("", false, folder.path());
  std::vector<std::vector<std::uint8_t>> codes;
  for (unsigned seed = 1; seed <= 4; ++seed) codes.push_back(patternCodes(100 * 100, seed));
  const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  const auto frame = [&](int index, int ms) {
    model.draw(codes[index].data(), 100, 100);
    recorder.push({codes[index].data(), 100, 100, at(ms), model.picture, {}});
  };
  testing::internal::CaptureStdout();
  recorder.open(model.picture, at(0));
  frame(0, 100);
  recorder.close(at(1000));
  recorder.finish();
  recorder.open(model.picture, at(5000));
  frame(1, 5300);
  frame(2, 5600);
  recorder.close(at(6000));
  recorder.finish();
  const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 4u);
  const std::string second = lines[2].substr(std::string("Recording to ").size());
  std::string error;
  const auto read = decodePictures(second, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].durationMs, 320);
  EXPECT_EQ((*read)[1].durationMs, 300);
  EXPECT_EQ((*read)[2].durationMs, 380);
}

}  // namespace
