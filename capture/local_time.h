// Capture files are named after the local time they were taken at.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

// "morqa-YYYYMMDD-HHMMSS" for `when` in the local time zone: the stamp of a run's frame PNGs.
std::string captureSecondStem(std::chrono::system_clock::time_point when);

// "morqa-YYYYMMDD-HHMMSS-mmm": a screenshot's or a recording's, to the millisecond.
std::string captureStem(std::chrono::system_clock::time_point when);

// `seconds` in the local time zone, by the system's own thread-safe call (linux/, win32/): the one
// part of the naming that differs between systems.
std::tm localTimeOf(std::time_t seconds);
