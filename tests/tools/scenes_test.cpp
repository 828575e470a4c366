/*
 * Checks the built-in scenes as lists of frames, and the chart also as encoded bytes. A table of
 * widths, heights and code counts drives one parameterised test, while single tests cover the
 * variety of the motion frames and the lookup of scenes by name. Each test builds its own frames,
 * so the order they run in does not matter.
 */
#include "tools/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "chart_check.h"

namespace {

TEST(Scenes, ChartHoldsEveryCodeInItsCell) { expectChartOnWire(encodeFrame(sceneFrames(Scene::Chart).at(0))); }

struct Shape {
  int width;
  int height;
  // Kept apart from width * height because the two may differ: the Short scene states 320x240,
  // which is 76800, but carries 38400 codes.
  std::size_t codes;
};

struct SceneCase {
  Scene scene;
  std::vector<Shape> frames;
};

class SceneShapes : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneShapes, FramesHaveTheStatedSizesAndNoEndByteInside) {
  const std::vector<WireFrame> frames = sceneFrames(GetParam().scene);
  // Must stop here on a mismatch, since the loop uses the index of each actual frame to read the
  // expected ones.
  ASSERT_EQ(frames.size(), GetParam().frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Shape& want = GetParam().frames[i];
    EXPECT_EQ(frames[i].width, want.width) << "frame " << i;
    EXPECT_EQ(frames[i].height, want.height) << "frame " << i;
    EXPECT_EQ(frames[i].codes.size(), want.codes) << "frame " << i;
    // 0xFF ends a frame on the wire and the encoder sends such a code as 0x00, so a scene holding
    // one would not arrive as it was built.
    EXPECT_EQ(std::count(frames[i].codes.begin(), frames[i].codes.end(), 0xFF), 0) << "frame " << i;
  }
}

// Parentheses pick the constructor that takes a count and a value, giving motionFrames equal
// shapes.
std::vector<Shape> motionShapes() { return std::vector<Shape>(motionFrames, Shape{320, 240, 76800}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneShapes,
    testing::Values(SceneCase{Scene::Chart, {{320, 240, 76800}}}, SceneCase{Scene::Motion, motionShapes()},
                    SceneCase{Scene::Sizes,
                              {{160, 120, 19200}, {100, 50, 5000}, {32, 240, 7680}, {320, 16, 5120}, {0, 0, 0}}},
                    // more codes than the viewer keeps: the width and height it must clamp
                    SceneCase{Scene::Clamped, {{400, 300, 120000}}},
                    // fewer codes than the header promises
                    SceneCase{Scene::Short, {{320, 240, 38400}}}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(sceneName(info.param.scene)); });

TEST(Scenes, MotionFramesAllDifferAndUseSeveralColours) {
  const std::vector<WireFrame> frames = sceneFrames(Scene::Motion);
  std::set<std::vector<std::uint8_t>> distinct;
  for (const WireFrame& frame : frames) {
    // The set drops equal code lists, so its size matches the frame count only if no two frames
    // are alike, neighbours or not.
    distinct.insert(frame.codes);
    EXPECT_GE(std::set<std::uint8_t>(frame.codes.begin(), frame.codes.end()).size(), 8u);
  }
  EXPECT_EQ(distinct.size(), frames.size());
}

TEST(Scenes, EveryNameFindsItsSceneAndNoOther) {
  for (Scene scene : allScenes()) EXPECT_EQ(sceneNamed(sceneName(scene)), scene);
  // Lookup minds the case of letters: "chart" is a scene, "Chart" is not.
  EXPECT_FALSE(sceneNamed("Chart"));
  EXPECT_FALSE(sceneNamed(""));
}

}  // namespace
