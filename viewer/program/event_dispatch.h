// The viewer's reaction to the SDL events waiting on the main thread.
#pragma once

// Handles every pending event; false once the program must end.
bool handlePendingEvents();
