// Turns a picture into a frame the viewer can show.
#pragma once

#include "tools/rgb_image.h"
#include "tools/wire_frame.h"

// A picture larger than maxWidth x maxHeight is scaled down to fit, keeping its shape, each
// new pixel the average of the area it covers; a smaller one is left as it is.
RgbImage shrinkToFit(const RgbImage& image, int maxWidth, int maxHeight);

// The picture fitted to the screen, each pixel its nearest palette colour. A picture
// smaller than the screen is sent at its own size and so shows at the top left.
WireFrame frameFromImage(const RgbImage& image);
