// The window's two captions, the program's only sign of whether a port is connected.
#pragma once

#include <cstdint>

#include <string>

enum class WindowCaption : std::uint8_t {
  SelectPort,
  Connected,
  Playing,  // a raw line file in place of a port: its name where a port would be
};

inline constexpr char selectPortCaption[] = "Selected Com Port (1-8)";
inline constexpr char connectedCaption[] = "Morqa Screen Capture - Conncted";

// "Morqa Screen Capture - FILE", set once before the file plays.
inline std::string playingCaption;

inline const char* captionText(WindowCaption caption) {
  if (caption == WindowCaption::Playing) return playingCaption.c_str();
  return caption == WindowCaption::Connected ? connectedCaption : selectPortCaption;
}
