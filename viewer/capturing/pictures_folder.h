// Where captures go for a program started from the desktop rather than a console: a folder of its
// own in the user's Pictures folder (the Pictures known folder on Windows, XDG_PICTURES_DIR as
// xdg-user-dir reports it on Linux, else ~/Pictures). It is made when the first capture needs it.
#pragma once

#include <string>

inline constexpr char picturesSubfolder[] = "Morqa Screen Capture";

// The Pictures folder itself, or empty when the system names none.
std::string picturesFolder();

// The current folder by its whole path, where captures go from a console; empty when unknown.
std::string currentFolder();
