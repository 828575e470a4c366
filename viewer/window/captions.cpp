#include "viewer/window/captions.h"

namespace {

// Set before the playing thread starts and read by the main thread only after the thread's first
// caption reached it through the hand-off, which orders the two.
std::string playingCaption;

}  // namespace

void setPlayingCaption(const std::string& caption) { playingCaption = caption; }

const char* captionText(WindowCaption caption) {
  if (caption == WindowCaption::Playing) return playingCaption.c_str();
  return caption == WindowCaption::Connected ? connectedCaption : selectPortCaption;
}
