// The window's two captions, the program's only sign of whether a port is connected, and the one
// a played file gives.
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

// Before the file plays: "Morqa Screen Capture - FILE" from then on for WindowCaption::Playing.
void setPlayingCaption(const std::string& caption);

// Main thread.
const char* captionText(WindowCaption caption);
