# SDL 1.2 for the Windows build: built from Debian's source by scripts/windows/build-sdl.sh into
# <build>/sdl (make windows and make test-windows run it first). A Windows build without it stops
# here: the viewer is the program, and leaving it out would pass for a build that worked.
set(MORQA_WINDOWS_SDL "${CMAKE_BINARY_DIR}/sdl" CACHE PATH "SDL 1.2 built for Windows (scripts/windows/build-sdl.sh)")
find_path(SDL_INCLUDE_DIR SDL.h PATHS "${MORQA_WINDOWS_SDL}/include/SDL" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(SDL_IMPORT_LIBRARY NAMES libSDL.dll.a PATHS "${MORQA_WINDOWS_SDL}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(SDLMAIN_LIBRARY NAMES libSDLmain.a PATHS "${MORQA_WINDOWS_SDL}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(MORQA_SDL_DLL SDL.dll PATHS "${MORQA_WINDOWS_SDL}/bin" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT SDL_INCLUDE_DIR OR NOT SDL_IMPORT_LIBRARY OR NOT SDLMAIN_LIBRARY OR NOT MORQA_SDL_DLL)
  message(FATAL_ERROR "SDL 1.2 for Windows not found in ${MORQA_WINDOWS_SDL}: "
                      "run scripts/windows/build-sdl.sh ${CMAKE_BINARY_DIR} first (make windows does)")
endif()

# Linked against SDL.dll, which ships beside the .exe: SDL is LGPL, and a user may replace it.
add_library(morqa_sdl INTERFACE)
target_include_directories(morqa_sdl INTERFACE "${SDL_INCLUDE_DIR}")
target_link_libraries(morqa_sdl INTERFACE "${SDL_IMPORT_LIBRARY}")

# SDL's start-up code: its main() calls the program's (renamed SDL_main by SDL.h). Only the
# program takes it; a test program keeps the main of its own. Built as a GUI program, the program
# starts at SDL's WinMain, which hands it the parsed command line.
# SDL is named once more after it (by file name: CMake would drop a second mention of the same path).
add_library(morqa_sdl_main INTERFACE)
get_filename_component(sdl_library_dir "${SDL_IMPORT_LIBRARY}" DIRECTORY)
target_link_libraries(morqa_sdl_main INTERFACE morqa_sdl mingw32 "${SDLMAIN_LIBRARY}" "-L${sdl_library_dir}" -l:libSDL.dll.a)

# Puts SDL.dll beside a program, where Windows looks for it first.
function(morqa_copy_sdl_dll target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${MORQA_SDL_DLL}" "$<TARGET_FILE_DIR:${target}>"
    VERBATIM)
endfunction()
set(MORQA_HAVE_SDL ON)
