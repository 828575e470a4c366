#include "viewer/window/video_driver_choice.h"

// SDL has one driver for a window on Windows and tries it first.
bool chooseVideoDriver() { return false; }
