// The descriptor of the video driver's connection to the display, for sleeping until it has input.
#pragma once

// -1 when the driver in use has none (off-screen drivers).
int displayDescriptor();
