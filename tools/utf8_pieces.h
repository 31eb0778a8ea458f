#pragma once
// Converting a long UTF-8 text into the thread's code page a piece at a time, with the same
// result as converting it at once.
#include <string>

// Converts the front of `utf8` that can be converted apart from what may follow (all of it
// when `last`) onto the end of `out`, and leaves the rest in `utf8`. False when the
// conversion failed.
bool AppendThreadAnsiPiece(std::string& out, std::string& utf8, bool last);
