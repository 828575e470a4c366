// Preloaded into the real program by the soak run: counts the window updates (one per frame
// shown) and writes the count to $SOAK_SCREEN_UPDATES_FILE when the program ends. It sees the
// program from outside, so the program needs no hook of its own.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> updates{0};

struct CountWriter {
  ~CountWriter() {
    const char* path = std::getenv("SOAK_SCREEN_UPDATES_FILE");
    if (path == nullptr) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%llu\n", static_cast<unsigned long long>(updates.load()));
      std::fclose(file);
    }
  }
} countWriter;

}  // namespace

// SDL 1.2's signature; the surface is passed on untouched, so its type does not matter here.
extern "C" void SDL_UpdateRect(void* screen, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  using UpdateRect = void (*)(void*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t);
  static const auto real = reinterpret_cast<UpdateRect>(dlsym(RTLD_NEXT, "SDL_UpdateRect"));
  ++updates;
  if (real != nullptr) real(screen, x, y, w, h);
}
