// The viewer's reaction to the SDL events waiting on the main thread.
#pragma once

#include <optional>

// Handles every pending event; the exit status once the program must end.
std::optional<int> handlePendingEvents();
