#pragma once
// The text operations behind Format and Decode. Texts are byte strings in the locale's
// character set; the line-break search walks them character by character.
#include "platform/text/CString.h"

// Replaces every occurrence of `find` (not empty) by `replaceWith`, searching on behind each
// replacement, so that what is inserted is never searched again.
// Test-only: the window's design names this step, but the program calls it nowhere (Format
// inserts its line breaks in one pass); only its tests do.
void ReplaceAll(CString& text, const char* find, const char* replaceWith);

// Breaks the line behind every comma and opening bracket; "}," and "]," get an empty line too.
void InsertLineBreaks(CString& text);

// Decodes %XX escapes, then reads the bytes as UTF-8 into the thread's code page.
CString PercentDecode(const char* text);

// UTF-8 into the thread's code page: invalid UTF-8 becomes U+FFFD, a character the code page
// lacks becomes "?", and a conversion that cannot be set up gives empty text.
// Test-only: the window's design names this step, but the program calls it nowhere
// (PercentDecode converts its bytes itself); only its tests do.
CString Utf8ToThreadAnsi(const char* utf8);
