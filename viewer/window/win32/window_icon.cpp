#include "viewer/window/window_icon.h"

// The .exe carries the icon as its first icon resource (packaging/windows), and SDL registers its
// window class with that one: nothing more to do.
void setWindowIcon() {}
