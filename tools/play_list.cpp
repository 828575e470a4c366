/*
 * Turns the parsed options into encoded frames, one byte vector per frame, in the order the items
 * were given; with no items, each built-in scene is played in turn.
 */
#include "tools/play_list.h"

#include "tools/image_file.h"
#include "tools/image_frame.h"

namespace {

void addScene(PlayList& list, Scene scene) {
  for (const WireFrame& frame : sceneFrames(scene)) list.frames.push_back(encodeFrame(frame));
}

}  // namespace

PlayList buildPlayList(const SimOptions& options) {
  PlayList list;
  if (options.items.empty()) {
    for (Scene scene : allScenes()) addScene(list, scene);
    return list;
  }
  for (const PlayItem& item : options.items) {
    if (item.scene) {
      addScene(list, *item.scene);
      continue;
    }
    const ImageResult loaded = loadImageFile(item.imagePath);
    // The first unusable picture ends the build, and the frames gathered so far are dropped.
    if (!loaded.image) return {{}, item.imagePath + ": " + loaded.error};
    list.frames.push_back(encodeFrame(frameFromImage(*loaded.image)));
  }
  return list;
}
