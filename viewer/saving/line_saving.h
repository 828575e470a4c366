// --save-raw for the viewer: the saver of the run, fed by the link's worker with every run of
// bytes it reads and every end of a connection, and the lines a user reads at its start and end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/options/command_line.h"

// Before any window or link: creates the file and prints "Saving the line to FILE". On failure
// prints one line and gives the exit status (2 when the name breaks a file rule, 1 when the
// system failed); 0 otherwise, and with no --save-raw.
int startLineSaving(const ViewerOptions& options);

// The link's worker.
void saveLineBytes(const std::uint8_t* bytes, std::size_t count);
void saveConnectionEnd();

// Once the last link has ended: writes the rest and prints "Saved N bytes, F frames, S s to
// FILE", what the file holds. False when the file could not be written whole. A disk that stops
// taking the file is said the moment it does, and the saving ends there.
bool finishLineSaving();
