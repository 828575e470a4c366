// The one page the server gives: the live picture at an integer scale with sharp pixels, the
// port, its state and the frames per second, and a link that saves the current picture. It loads
// nothing else: its style and script are in it, and the pictures come from its own server's
// stream. It keeps `?token=...` (and `?scale=N`) from its own address for the requests it makes.
#pragma once

extern const char watchPage[];
