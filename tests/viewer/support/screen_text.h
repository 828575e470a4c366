// The words a window shows, read back from its screenshot by Debian's tesseract OCR, which knows
// nothing of the program's font or drawing: a test that finds a word this way has seen it drawn.
#pragma once

#include <string>

#include "x_window.h"

// Light text on a darker box is what the viewer draws; the picture is turned into dark text on
// white, which OCR reads best, before it is read. Empty when tesseract cannot run.
std::string textIn(const Screenshot& shot);

// Whether `text` read by OCR holds `words`. Tesseract's language model reads a few characters of
// a bitmap font as their look-alikes ("COMS" for "COM5", "COM?" for "COM7", a dash as an em dash),
// so both sides are compared with each such pair folded into one, and any run of spaces and line
// breaks as one space.
bool readAs(const std::string& text, const std::string& words);
