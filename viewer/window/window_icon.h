// The window's icon, the picture the package and the .exe carry (packaging/morqa-capture.svg), so
// that task bars and window lists show it rather than a generic one. Before the first video mode:
// SDL takes an icon only for a window it has yet to make.
#pragma once

// Main thread. Nothing when the icon cannot be made: the window works without one.
void setWindowIcon();
