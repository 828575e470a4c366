// Built-in pictures that make the viewer's handling of the stream visible.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/wire_frame.h"

enum class Scene { Chart, Motion, Sizes, Clamped, Short };

inline constexpr int chartCellWidth = canvasWidth / 16;
inline constexpr int chartCellHeight = canvasHeight / 16;
inline constexpr int motionFrames = 12;
inline constexpr int clampedWidth = 400;
inline constexpr int clampedHeight = 300;

std::span<const Scene> allScenes();
std::string_view sceneName(Scene scene);
std::optional<Scene> sceneNamed(std::string_view name);

// Chart: one 320x240 frame, code r*16+c in the cell at row r, column c (each cell 20x15);
//   0xFF cannot be a pixel code, so its cell (bottom right) is sent as 0x00.
// Motion: motionFrames full-screen frames of bands drifting under a bouncing white ball.
// Sizes: small frames with a white border (160x120, 100x50, 32x240, 320x16, then 0x0).
// Clamped: a 400x300 header and 400x300 codes; the viewer keeps the first 320x240 of them.
// Short: a 320x240 header followed by only the top half's codes.
std::vector<WireFrame> sceneFrames(Scene scene);
