// The program's version, set once in the top CMakeLists.txt (project VERSION) and passed in by the
// build, so that the program, the packages and the man page never disagree.
#pragma once

inline constexpr char programName[] = "morqa-capture";
inline constexpr char programVersion[] = MORQA_VERSION;
