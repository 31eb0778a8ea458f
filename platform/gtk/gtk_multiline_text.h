#pragma once
// Platform-internal: the text of a multi-line edit (a GtkTextView).
//
// Pango lays out a paragraph as a whole, and wrapping one that offers no break opportunity
// costs time quadratic in its length: a body of ten million bytes on one line would hold the
// window for minutes. Paragraphs longer than kSoftBreakSpan characters are therefore shown cut
// into pieces by hidden line breaks. Nobody else sees them: the text read back, the selection
// offsets and what is copied to the clipboard are those of the text as it was set.
#include <gtk/gtk.h>

#include <string>

constexpr int kSoftBreakSpan = 8192;

void SetMultiLineText(GtkTextBuffer* buffer, const std::string& utf8);
std::string MultiLineText(GtkTextBuffer* buffer);
// Character offsets in the text as set, to and from positions in the buffer.
int MultiLineCharCount(GtkTextBuffer* buffer);
int MultiLineOffset(GtkTextBuffer* buffer, const GtkTextIter& position);
void MultiLineIterAt(GtkTextBuffer* buffer, int offset, GtkTextIter* position);
