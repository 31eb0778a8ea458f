// The edit control over a GTK entry (one line) or text view (several lines).
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"
#include "platform/gtk/gtk_multiline_text.h"

namespace {

// The length callers see: GTK's own count for an entry; for a text view, the count without the
// hidden soft breaks, so that SetSel's clamping uses the same offsets as GetSel.
int CharCount(const WindowImpl& impl)
{
    if (impl.kind == WindowImpl::Kind::Edit) return static_cast<int>(gtk_entry_get_text_length(GTK_ENTRY(impl.widget)));
    return MultiLineCharCount(gtk_text_view_get_buffer(GTK_TEXT_VIEW(impl.widget)));
}

}  // namespace

void CEdit::SetSel(int start, int end)
{
    WindowImpl* w = impl();
    if (!w) return;
    int count = CharCount(*w);
    // An end that is negative or past the text means "to the end": on "hello", SetSel(2, -1)
    // selects offsets 2 to 5. The start is then clamped to 0..count, but it is not ordered against
    // the end.
    if (end < 0 || end > count) end = count;
    if (start < 0) start = 0;
    if (start > count) start = count;
    if (w->kind == WindowImpl::Kind::Edit) {
        gtk_editable_select_region(GTK_EDITABLE(w->widget), start, end);
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        GtkTextIter a, b;
        // Offsets in the text as set become buffer positions, stepping over hidden soft breaks
        // that lie before them.
        MultiLineIterAt(buffer, start, &a);
        MultiLineIterAt(buffer, end, &b);
        // The caret goes to the end of the selection, as the edit control puts it.
        gtk_text_buffer_select_range(buffer, &b, &a);
    }
}

void CEdit::GetSel(int& start, int& end) const
{
    // Both stay 0 when there is no widget, or when the control is neither kind of edit.
    start = end = 0;
    WindowImpl* w = impl();
    if (!w) return;
    if (w->kind == WindowImpl::Kind::Edit) {
        // With nothing selected, both ends report the caret, so an empty selection reads as start
        // == end == caret.
        if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(w->widget), &start, &end))
            start = end = gtk_editable_get_position(GTK_EDITABLE(w->widget));
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        GtkTextIter a, b;
        // With no selection, GTK puts both iterators at the insert mark, so this too yields start
        // == end at the caret.
        gtk_text_buffer_get_selection_bounds(buffer, &a, &b);
        // Converted back to offsets in the text as set, with hidden breaks before each position
        // subtracted.
        start = MultiLineOffset(buffer, a);
        end = MultiLineOffset(buffer, b);
    }
}

void CEdit::ScrollCaret()
{
    WindowImpl* w = impl();
    // Only the text view scrolls; for a single-line entry this does nothing.
    if (!w || w->kind != WindowImpl::Kind::MultiEdit) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(w->widget), gtk_text_buffer_get_insert(buffer));
}

void CEdit::ReplaceSel(const char* text)
{
    WindowImpl* w = impl();
    if (!w) return;
    // A null text is replaced by the empty string. The text is converted from the locale's
    // character set to UTF-8 before it reaches GTK.
    std::string utf8 = ToUtf8(text ? text : "");
    if (w->kind == WindowImpl::Kind::Edit) {
        GtkEditable* editable = GTK_EDITABLE(w->widget);
        gtk_editable_delete_selection(editable);
        // After the deletion, the caret stands where the selection began, or where it stood if
        // nothing was selected.
        int position = gtk_editable_get_position(editable);
        // GTK advances position past the inserted bytes; setting it below leaves the caret right
        // after the new text.
        gtk_editable_insert_text(editable, utf8.c_str(), static_cast<int>(utf8.size()), &position);
        gtk_editable_set_position(editable, position);
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        // Removes the selection, and the buffer's insert mark ends where it was. The insertion at
        // the cursor then lands in its place.
        gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
        gtk_text_buffer_insert_at_cursor(buffer, utf8.data(), static_cast<int>(utf8.size()));
    }
}
