// The window's zoom: N x 320 by N x 240 pixels, every device pixel an N x N block of its exact
// colour. The picture and the frames stay 320 by 240; only the drawing onto the window surface
// grows. The window's owner (viewer/window/window_presenter.h) keeps the zoom and changes it; what
// a change did comes back as a ZoomChange, which the program tells the user.
#pragma once

#include <string>

#include "viewer/options/zoom_range.h"

struct ZoomChange {
  enum class Outcome {
    Changed,
    AtSmallest,     // a step down at the smallest zoom: nothing changed
    AtLargest,      // a step up at largestZoom
    AtLargestFits,  // a step up at the largest zoom the screen fits, below largestZoom
    Failed,         // neither the new nor the old size could be set: `error` is SDL's reason
  };
  Outcome outcome = Outcome::Changed;
  int zoom = smallestZoom;  // the zoom in force afterwards
  std::string error;
};
