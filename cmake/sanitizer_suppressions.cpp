// Built into every program of a sanitizer build, so that the suppressions hold however a program
// is started (by CTest, by a test that spawns the viewer, or by hand). Only what system libraries
// do inside themselves is silenced.
extern "C" {

// SDL's session-bus connection (its screensaver and input-method support) keeps a buffer that
// libdbus never frees. Setting the video mode again (a zoom change) leaves 40 bytes of the mode
// before inside SDL 2, under the SDL 1.2 layer's SDL_SetVideoMode (seen with
// fast_unwind_on_malloc=0; the default unwinder stops at the first frame in libSDL2).
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

// SDL's X11 video code takes its own locks in an order ThreadSanitizer reports as inverted, even
// in a program with one thread.
const char* __tsan_default_suppressions() { return "deadlock:libSDL2\ndeadlock:libX11\n"; }
}
