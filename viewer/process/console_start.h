// How the program was started, as far as its output and its captures care. A Windows program of
// the GUI subsystem gets no console of its own: started from cmd or PowerShell it joins theirs,
// so --help, the port map and every message print there and the exit status reaches the shell;
// started from Explorer or the Start menu it has none, and nothing is lost by writing to streams
// that lead nowhere. On Linux the streams are the ones the program was given.
#pragma once

// Joins the standard streams that lead nowhere to the starting console, where there is one.
// True when started from a console (on Linux always: a menu entry says what it wants itself).
bool joinStartingConsole();
