// The window's two captions, the program's only sign of whether a port is connected.
#pragma once

#include <cstdint>

enum class WindowCaption : std::uint8_t {
  SelectPort,
  Connected,
};

inline constexpr char selectPortCaption[] = "Selected Com Port (1-8)";
inline constexpr char connectedCaption[] = "Morqa Screen Capture - Conncted";

constexpr const char* captionText(WindowCaption caption) {
  return caption == WindowCaption::Connected ? connectedCaption : selectPortCaption;
}
