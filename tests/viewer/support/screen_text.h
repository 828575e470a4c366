// The words a window shows, read back from its screenshot by Debian's tesseract OCR, which knows
// nothing of the program's font or drawing: a test that finds a word this way has seen it drawn.
#pragma once

#include <string>

#include "x_window.h"

// Light text on a darker box is what the viewer draws; the picture is turned into dark text on
// white, which OCR reads best, before it is read. Empty when tesseract cannot run.
std::string textIn(const Screenshot& shot);
