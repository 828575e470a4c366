// The window's captions as a user reads them, typed here once for every test that waits for one
// (the Linux window tests and the Windows program under Wine). They are the program's own words,
// misspelling included, and deliberately not taken from the program's headers: a caption changed
// there by mistake must fail these tests.
#pragma once

#include <string>

inline const std::string productName = "Morqa Screen Capture";
inline const std::string selectPortCaption = "Selected Com Port (1-8)";
inline const std::string connectedCaption = productName + " - Conncted";

// The caption while a raw line file plays: its name where a port would be.
inline std::string playingCaption(const std::string& fileName) { return productName + " - " + fileName; }
