/*
 * Shows very long paragraphs in a GtkTextView as several lines, while callers keep working with
 * the text as it was set. SetMultiLineText finds cut points every kSoftBreakSpan characters,
 * inserts an invisible tagged newline at each one, and flags the buffer when it did. The other
 * functions read that flag and the tag runs, through HiddenRanges, to hide these newlines again.
 * MultiLineText leaves them out of the text it returns. MultiLineCharCount, MultiLineOffset and
 * MultiLineIterAt subtract or add their widths, so character offsets are converted between the
 * text as set and the buffer. A buffer that got no cuts carries no flag, and each of these
 * functions then works on the buffer as it stands.
 */
#include "platform/gtk/gtk_multiline_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSoftBreakTag = "tolmira-soft-break";
constexpr const char* kHasSoftBreaks = "tolmira-has-soft-breaks";

GtkTextTag* SoftBreakTag(GtkTextBuffer* buffer)
{
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    GtkTextTag* tag = gtk_text_tag_table_lookup(table, kSoftBreakTag);
    return tag ? tag : gtk_text_buffer_create_tag(buffer, kSoftBreakTag, "invisible", TRUE, nullptr);
}

// Set by SetMultiLineText only when it inserted breaks, so that buffers without them skip every
// tag scan.
bool HasSoftBreaks(GtkTextBuffer* buffer) { return g_object_get_data(G_OBJECT(buffer), kHasSoftBreaks) != nullptr; }

bool EndsParagraph(unsigned char byte) { return byte == '\n' || byte == '\r'; }
// UTF-8 continuation bytes have the form 10xxxxxx; skipping them makes run count characters, not
// bytes.
bool StartsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// Byte positions at which a paragraph has run kSoftBreakSpan characters; the cut goes behind
// the last blank of the second half of the run where there is one, so that it falls where
// the line would most likely wrap anyway.
std::vector<size_t> SoftBreakPositions(const std::string& utf8)
{
    std::vector<size_t> cuts;
    int run = 0;
    size_t behindBlank = std::string::npos;
    int runAtBlank = 0;
    // Each paragraph starts its own run at a '\n' or '\r', so ordinary lines shorter than the span
    // never get a cut.
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (EndsParagraph(byte)) {
            run = 0;
            behindBlank = std::string::npos;
            continue;
        }
        if (!StartsCharacter(byte)) continue;
        if (run == kSoftBreakSpan) {
            // A blank counts only if it lies in the second half of the run. With kSoftBreakSpan
            // 8192, a blank at run 6000 qualifies, but one at run 1000 does not, and the cut then
            // falls right at the current character.
            bool atBlank = behindBlank != std::string::npos && runAtBlank >= kSoftBreakSpan / 2;
            cuts.push_back(atBlank ? behindBlank : i);
            // The characters behind the blank already belong to the new piece. With the blank at
            // run 6000, the next run starts at 8192 - 6000 = 2192, then becomes 2193 for the
            // current character.
            run = atBlank ? kSoftBreakSpan - runAtBlank : 0;
            behindBlank = std::string::npos;
        }
        ++run;
        if (byte == ' ' || byte == '\t') {
            // The cut goes after the blank, so the blank stays at the end of the first piece.
            behindBlank = i + 1;
            runAtBlank = run;
        }
    }
    return cuts;
}

// The buffer offsets [start, end) of the hidden breaks, in order.
std::vector<std::pair<int, int>> HiddenRanges(GtkTextBuffer* buffer)
{
    // Empty when the buffer carries no flag; the tag is then not even looked up.
    std::vector<std::pair<int, int>> ranges;
    if (!HasSoftBreaks(buffer)) return ranges;
    GtkTextTag* tag = SoftBreakTag(buffer);
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(buffer, &at);
    // A tag already on at the very start is caught here; forward_to_tag_toggle moves past the
    // starting position and would miss it.
    int start = gtk_text_iter_has_tag(&at, tag) ? 0 : -1;
    while (gtk_text_iter_forward_to_tag_toggle(&at, tag)) {
        int offset = gtk_text_iter_get_offset(&at);
        if (gtk_text_iter_starts_tag(&at, tag)) {
            start = offset;
        } else if (start >= 0) {
            ranges.emplace_back(start, offset);
            start = -1;
        }
    }
    // A hidden run that reaches the end of the buffer is closed at the character count.
    if (start >= 0) ranges.emplace_back(start, gtk_text_buffer_get_char_count(buffer));
    return ranges;
}

}  // namespace

void SetMultiLineText(GtkTextBuffer* buffer, const std::string& utf8)
{
    std::vector<size_t> cuts = SoftBreakPositions(utf8);
    // The flag is set or cleared on every call, so text without long paragraphs also drops breaks
    // left from earlier text.
    g_object_set_data(G_OBJECT(buffer), kHasSoftBreaks, cuts.empty() ? nullptr : GINT_TO_POINTER(1));
    if (cuts.empty()) {
        gtk_text_buffer_set_text(buffer, utf8.data(), static_cast<int>(utf8.size()));
        return;
    }
    GtkTextTag* tag = SoftBreakTag(buffer);
    // Emptied first, then rebuilt in pieces. Each insert moves end past what it wrote, so the
    // pieces follow each other; with cuts {8192}, bytes 0..8191 go in, then one hidden "\n", then
    // the rest.
    gtk_text_buffer_set_text(buffer, "", 0);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    size_t from = 0;
    for (size_t cut : cuts) {
        gtk_text_buffer_insert(buffer, &end, utf8.data() + from, static_cast<int>(cut - from));
        gtk_text_buffer_insert_with_tags(buffer, &end, "\n", 1, tag, nullptr);
        from = cut;
    }
    gtk_text_buffer_insert(buffer, &end, utf8.data() + from, static_cast<int>(utf8.size() - from));
}

std::string MultiLineText(GtkTextBuffer* buffer)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // With soft breaks, invisible characters are left out, which drops the inserted newlines.
    // Without them, every character is returned, hidden or not.
    char* text = gtk_text_buffer_get_text(buffer, &start, &end, !HasSoftBreaks(buffer));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

int MultiLineCharCount(GtkTextBuffer* buffer)
{
    int count = gtk_text_buffer_get_char_count(buffer);
    // Each hidden range is subtracted in full; a single inserted newline makes it one character
    // wide.
    for (auto [start, end] : HiddenRanges(buffer)) count -= end - start;
    return count;
}

int MultiLineOffset(GtkTextBuffer* buffer, const GtkTextIter& position)
{
    int offset = gtk_text_iter_get_offset(&position);
    int hidden = 0;
    for (auto [start, end] : HiddenRanges(buffer)) {
        // Ranges are in order, so the first one at or after the position ends the loop. With a
        // break at [8192, 8193), buffer offset 9000 gives 8999, and offset 8192 stays 8192.
        if (start >= offset) break;
        hidden += std::min(end, offset) - start;
    }
    return offset - hidden;
}

void MultiLineIterAt(GtkTextBuffer* buffer, int offset, GtkTextIter* position)
{
    for (auto [start, end] : HiddenRanges(buffer)) {
        // The inverse: each break at or before the offset that has been shifted so far pushes it
        // one place further. Text offset 8192 becomes buffer offset 8193, just past the break,
        // while 8191 stays 8191.
        if (start > offset) break;
        offset += end - start;
    }
    gtk_text_buffer_get_iter_at_offset(buffer, position, offset);
}
