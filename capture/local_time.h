// Capture files are named after the local time they were taken at.
#pragma once

#include <chrono>
#include <string>

// "morqa-YYYYMMDD-HHMMSS-mmm" for `when` in the local time zone.
std::string captureStem(std::chrono::system_clock::time_point when);
