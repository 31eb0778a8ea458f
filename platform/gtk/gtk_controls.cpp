// The template's controls as GTK widgets, and the control classes over them.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"
#include "platform/framework/data_exchange.h"
#include "platform/framework/message_box.h"
#include "platform/gtk/gtk_multiline_text.h"

namespace {

// wParam holds the code in its high 16 bits and the id in its low 16; code 1 with id 3 gives
// 0x00010003.
void DispatchCommand(DialogState* state, unsigned code, int id)
{
    MSG msg;
    msg.target = state->owner;
    msg.message = WM_COMMAND;
    msg.code = code;
    msg.id = id;
    msg.wParam = (static_cast<uintptr_t>(code) << 16) | static_cast<uint16_t>(id);
    state->owner->Dispatch(msg);
}

void OnButtonClicked(GtkButton*, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    DispatchCommand(impl->dialog, BN_CLICKED, impl->id);
}

// Return in a one-line edit clicks the dialog's default button.
void OnEntryActivate(GtkEntry*, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    // Falls back to IDOK when no default push button exists; among several, the last one counts.
    int id = IDOK;
    for (auto& control : impl->dialog->controls)
        if (control->kind == WindowImpl::Kind::Button && (control->style & BS_DEFPUSHBUTTON)) id = control->id;
    DispatchCommand(impl->dialog, BN_CLICKED, id);
}

gboolean OnEditButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    // Only a primary double-click with a bound CWnd object goes on as a message; otherwise GTK
    // handles it.
    if (event->type != GDK_2BUTTON_PRESS || event->button != 1 || !impl->object) return FALSE;
    MSG msg;
    msg.target = impl->object;
    msg.message = WM_LBUTTONDBLCLK;
    // Published as the current key state before the object sees the message.
    msg.keyState = KeyStateFromModifiers(static_cast<GdkModifierType>(event->state));
    msg.point = {static_cast<int32_t>(event->x), static_cast<int32_t>(event->y)};
    SetCurrentKeyState(msg.keyState);
    // PreTranslateMessage can take the message before HandleMessage does.
    if (impl->object->PreTranslateMessage(&msg)) return TRUE;
    intptr_t result = 0;
    return impl->object->HandleMessage(msg, result);
}

gboolean OnListButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    // Runs after GTK's default handler, so the row under the pointer is already selected.
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && (impl->style & LBS_NOTIFY))
        DispatchCommand(impl->dialog, LBN_DBLCLK, impl->id);
    return FALSE;
}

GtkWidget* Scrolled(GtkWidget* inner, uint32_t style)
{
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scrolling; WS_VSCROLL forces the vertical bar on, otherwise it shows only when
    // the content overflows.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   (style & WS_VSCROLL) ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), (style & WS_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    // Scroll bars take their own space rather than overlaying the content.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), inner);
    return scrolled;
}

void AddClass(GtkWidget* widget, const char* name) { gtk_style_context_add_class(gtk_widget_get_style_context(widget), name); }

// Set only by AfxEnableControlContainer; ActiveX controls cannot be built before it is.
bool g_controlContainerEnabled = false;

// Fills in kind, widget and outer for one template entry; false for an unknown kind or an ActiveX
// control that cannot be made.
bool BuildWidget(WindowImpl& impl, const ControlTemplate& t)
{
    switch (t.kind) {
    case ControlKind::Static:
        impl.kind = WindowImpl::Kind::Static;
        impl.widget = gtk_label_new(nullptr);
        // SS_NOPREFIX keeps "&" literal; otherwise it marks a mnemonic.
        if (t.style & SS_NOPREFIX) gtk_label_set_text(GTK_LABEL(impl.widget), t.text ? t.text : "");
        else gtk_label_set_text_with_mnemonic(GTK_LABEL(impl.widget), MnemonicToGtk(t.text ? t.text : "").c_str());
        gtk_label_set_xalign(GTK_LABEL(impl.widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(impl.widget), 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(impl.widget), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(impl.widget), PANGO_WRAP_WORD_CHAR);
        impl.outer = impl.widget;
        return true;
    case ControlKind::Icon:
        impl.kind = WindowImpl::Kind::Icon;
        impl.widget = gtk_image_new();
        if (GdkPixbuf* pixbuf = IconPixbuf(LoadIconResource(t.iconId))) {
            // Drawn at 32 by 32, the icon size GetSystemMetrics reports; the scaled copy is
            // released once the image holds it.
            GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
            gtk_image_set_from_pixbuf(GTK_IMAGE(impl.widget), scaled);
            g_object_unref(scaled);
        }
        gtk_widget_set_halign(impl.widget, GTK_ALIGN_START);
        impl.outer = impl.widget;
        return true;
    case ControlKind::Button:
        impl.kind = WindowImpl::Kind::Button;
        impl.widget = gtk_button_new_with_mnemonic(MnemonicToGtk(t.text ? t.text : "").c_str());
        AddClass(impl.widget, "control");
        if (t.style & BS_DEFPUSHBUTTON) AddClass(impl.widget, "default");
        // The heap address of impl stays valid after its unique_ptr moves into state.controls.
        g_signal_connect(impl.widget, "clicked", G_CALLBACK(OnButtonClicked), &impl);
        impl.outer = impl.widget;
        return true;
    case ControlKind::Edit:
        if (t.style & ES_MULTILINE) {
            impl.kind = WindowImpl::Kind::MultiEdit;
            impl.widget = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(impl.widget), GTK_WRAP_WORD_CHAR);
            gtk_text_view_set_editable(GTK_TEXT_VIEW(impl.widget), !(t.style & ES_READONLY));
            gtk_text_view_set_left_margin(GTK_TEXT_VIEW(impl.widget), 2);
            if (t.style & ES_READONLY) AddClass(impl.widget, "readonly");
            // outer is the scrolled window that gets placed; widget stays the text view.
            impl.outer = Scrolled(impl.widget, t.style);
            AddClass(impl.outer, "control");
        } else {
            impl.kind = WindowImpl::Kind::Edit;
            impl.widget = gtk_entry_new();
            gtk_entry_set_has_frame(GTK_ENTRY(impl.widget), (t.style & WS_BORDER) != 0);
            // A one-character width keeps the entry's minimum width small enough for narrow
            // rectangles.
            gtk_entry_set_width_chars(GTK_ENTRY(impl.widget), 1);
            g_signal_connect(impl.widget, "activate", G_CALLBACK(OnEntryActivate), &impl);
            impl.outer = impl.widget;
        }
        // Both edit kinds get the double-click hook, connected on the inner widget.
        g_signal_connect(impl.widget, "button-press-event", G_CALLBACK(OnEditButtonPress), &impl);
        return true;
    case ControlKind::ListBox: {
        impl.kind = WindowImpl::Kind::ListBox;
        impl.listStore = gtk_list_store_new(1, G_TYPE_STRING);
        impl.widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(impl.listStore));
        // The view holds the store from here; the stored pointer is valid while the view exists.
        g_object_unref(impl.listStore);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(impl.widget), FALSE);
        gtk_tree_view_set_enable_search(GTK_TREE_VIEW(impl.widget), FALSE);
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        g_object_set(renderer, "ypad", 0, nullptr);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(impl.widget), -1, "", renderer, "text", 0, nullptr);
        // Connected after the default handler so the selection already matches the click.
        g_signal_connect_after(impl.widget, "button-press-event", G_CALLBACK(OnListButtonPress), &impl);
        impl.outer = Scrolled(impl.widget, t.style);
        AddClass(impl.outer, "control");
        return true;
    }
    case ControlKind::ActiveX:
        impl.kind = WindowImpl::Kind::Browser;
        // Without control containment the ActiveX control fails and so does the dialog.
        if (!g_controlContainerEnabled) return false;
        impl.browser = CreateBrowserControl(t.classId, impl);
        // Only the WebBrowser class id yields a control.
        if (!impl.browser) return false;
        impl.widget = impl.browser->widget();
        impl.outer = impl.browser->outer();
        return true;
    }
    return false;
}

}  // namespace

void AfxEnableControlContainer() { g_controlContainerEnabled = true; }

void PlaceControl(WindowImpl& impl, const CRect& rect)
{
    impl.placed = rect;
    // The control's outer widget is what the layout holds here.
    gtk_layout_move(GTK_LAYOUT(impl.dialog->client), impl.outer, rect.left, rect.top);
    gtk_widget_set_size_request(impl.outer, std::max(0, rect.Width()), std::max(0, rect.Height()));
    // A resize queued from inside the client's own allocation (a layout on a size change) is
    // dropped, so the control takes its rectangle now, as the client would give it: no smaller
    // than the widget's minimum size.
    if (!gtk_widget_get_visible(impl.outer) || !gtk_widget_get_realized(impl.dialog->client)) return;
    // The allocation uses the widget's minimum size at the rectangle's corner, not the rectangle's
    // size: a rectangle of 200 by 20 for a widget needing 80 by 34 gets 80 by 34.
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(impl.outer, &minimum, nullptr);
    GtkAllocation allocation{rect.left, rect.top, minimum.width, minimum.height};
    gtk_widget_size_allocate(impl.outer, &allocation);
}

namespace {

// The label a screen reader announces for an edit or a list: the text label set right above
// it, overlapping it sideways, nearest first. Template order would name the form-data box
// after the receiving-status label that happens to precede it there; on screen each box has
// its own label above it, and that is what a sighted user reads as its name.
const ControlTemplate* LabelAbove(const DialogTemplate& tmpl, const ControlTemplate& control)
{
    // Ends null when no text label lies above the control and overlaps it sideways.
    const ControlTemplate* best = nullptr;
    for (const ControlTemplate& label : tmpl.controls) {
        if (label.kind != ControlKind::Static || !label.text || !*label.text) continue;
        // One unit of overlap is allowed: a label from y 10 with height 8 ends at 18 and still
        // counts as above an edit at y 17.
        bool above = label.y + label.cy <= control.y + 1;
        // Strict inequalities, so a label merely touching the control's side edge does not
        // overlap.
        bool overlaps = label.x < control.x + control.cx && control.x < label.x + label.cx;
        // The nearest label is the one whose bottom edge is lowest; on a tie the first in template
        // order stays.
        if (above && overlaps && (!best || label.y + label.cy > best->y + best->cy)) best = &label;
    }
    return best;
}

void NameForScreenReaders(DialogState& state)
{
    const auto& templates = state.tmpl->controls;
    for (size_t i = 0; i < templates.size(); ++i) {
        // state.controls holds one control per template entry in the same order, as CreateControls
        // pushes them.
        WindowImpl& control = *state.controls[i];
        if (control.kind != WindowImpl::Kind::Edit && control.kind != WindowImpl::Kind::MultiEdit &&
            control.kind != WindowImpl::Kind::ListBox)
            continue;
        AtkObject* accessible = gtk_widget_get_accessible(control.widget);
        // A list box is a list, not the table its tree view would report.
        if (control.kind == WindowImpl::Kind::ListBox) atk_object_set_role(accessible, ATK_ROLE_LIST);
        const ControlTemplate* label = LabelAbove(*state.tmpl, templates[i]);
        if (!label) {
            // Alone in its window (the text viewer): the window's caption says what it is.
            atk_object_set_name(accessible, state.tmpl->caption);
            continue;
        }
        // The label's position in the template vector is also its index in state.controls.
        GtkWidget* labelWidget = state.controls[static_cast<size_t>(label - templates.data())]->widget;
        // The label's text without its mnemonic underline.
        std::string name = gtk_label_get_text(GTK_LABEL(labelWidget));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        atk_object_set_name(accessible, name.c_str());
        AtkObject* labelAccessible = gtk_widget_get_accessible(labelWidget);
        // Linked both ways so either end leads to the other.
        atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, labelAccessible);
        atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, accessible);
    }
}

}  // namespace

bool CreateControls(DialogState& state)
{
    std::vector<GtkWidget*> focusChain;
    for (const ControlTemplate& t : state.tmpl->controls) {
        auto impl = std::make_unique<WindowImpl>();
        impl->id = t.id;
        impl->style = t.style;
        impl->dialog = &state;
        // A failed control ends the loop; those already built remain in state.controls.
        if (!BuildWidget(*impl, t)) return false;
        impl->defaultObject = std::make_unique<CWnd>();
        impl->defaultObject->AttachImpl(impl.get());
        // Multi-line edits take focus even without WS_TABSTOP.
        gtk_widget_set_can_focus(impl->widget, (t.style & WS_TABSTOP) != 0 || impl->kind == WindowImpl::Kind::MultiEdit);
        CRect rect = state.ToPixels(t.x, t.y, t.cx, t.cy);
        // Placed straight into the layout, with no box around it.
        gtk_layout_put(GTK_LAYOUT(state.client), impl->outer, rect.left, rect.top);
        PlaceControl(*impl, rect);
        // Tab order follows template order among WS_TABSTOP controls.
        if (t.style & WS_TABSTOP) focusChain.push_back(impl->outer);
        state.controls.push_back(std::move(impl));
    }
    GList* chain = nullptr;
    for (GtkWidget* widget : focusChain) chain = g_list_append(chain, widget);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(state.client), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    // Needs every control in place, since labels are looked up by template index.
    NameForScreenReaders(state);
    return true;
}

// ---- data exchange ----

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    // An id with no control leaves the value unchanged in both directions.
    CWnd* control = dx->m_pDlgWnd->GetDlgItem(id);
    if (!control) return;
    // Saving reads the control into the value; loading writes the value into the control.
    if (dx->m_bSaveAndValidate) value = control->GetWindowText();
    else control->SetWindowText(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A control already bound keeps its impl; only the first DDX_Control binds it.
    if (control.impl()) return;
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    if (item && item->impl()) control.AttachImpl(item->impl());
}

// ---- CEdit ----

namespace {

int CharCount(const WindowImpl& impl)
{
    // GTK reports the entry's length in characters, not bytes.
    if (impl.kind == WindowImpl::Kind::Edit) return static_cast<int>(gtk_entry_get_text_length(GTK_ENTRY(impl.widget)));
    return MultiLineCharCount(gtk_text_view_get_buffer(GTK_TEXT_VIEW(impl.widget)));
}

}  // namespace

void CEdit::SetSel(int start, int end)
{
    WindowImpl* w = impl();
    if (!w) return;
    int count = CharCount(*w);
    // A negative or too-large end selects to the end: with 5 characters SetSel(2, -1) selects 2 to
    // 5.
    if (end < 0 || end > count) end = count;
    if (start < 0) start = 0;
    // Start is clamped into 0 to count but not ordered against end.
    if (start > count) start = count;
    if (w->kind == WindowImpl::Kind::Edit) {
        gtk_editable_select_region(GTK_EDITABLE(w->widget), start, end);
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        GtkTextIter a, b;
        MultiLineIterAt(buffer, start, &a);
        MultiLineIterAt(buffer, end, &b);
        // The caret goes to the end of the selection, as the edit control puts it.
        gtk_text_buffer_select_range(buffer, &b, &a);
    }
}

void CEdit::GetSel(int& start, int& end) const
{
    // No control gives an empty selection at 0.
    start = end = 0;
    WindowImpl* w = impl();
    if (!w) return;
    if (w->kind == WindowImpl::Kind::Edit) {
        // With no selection both ends are the caret position.
        if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(w->widget), &start, &end))
            start = end = gtk_editable_get_position(GTK_EDITABLE(w->widget));
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        GtkTextIter a, b;
        // With no selection both iterators land on the caret, giving start equal to end.
        gtk_text_buffer_get_selection_bounds(buffer, &a, &b);
        start = MultiLineOffset(buffer, a);
        end = MultiLineOffset(buffer, b);
    }
}

void CEdit::ScrollCaret()
{
    WindowImpl* w = impl();
    // Only a multi-line edit scrolls; for an entry this does nothing.
    if (!w || w->kind != WindowImpl::Kind::MultiEdit) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(w->widget), gtk_text_buffer_get_insert(buffer));
}

void CEdit::ReplaceSel(const char* text)
{
    WindowImpl* w = impl();
    if (!w) return;
    // The text comes in the locale's character set; GTK takes UTF-8.
    std::string utf8 = ToUtf8(text ? text : "");
    if (w->kind == WindowImpl::Kind::Edit) {
        GtkEditable* editable = GTK_EDITABLE(w->widget);
        // After deleting, the caret sits where the selection was, so the text goes in its place.
        gtk_editable_delete_selection(editable);
        int position = gtk_editable_get_position(editable);
        gtk_editable_insert_text(editable, utf8.c_str(), static_cast<int>(utf8.size()), &position);
        // insert_text moved position past the new text; the caret follows it there.
        gtk_editable_set_position(editable, position);
    } else if (w->kind == WindowImpl::Kind::MultiEdit) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w->widget));
        // Deletes as the user would, leaving non-editable text alone.
        gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
        // The cursor ends after the inserted text.
        gtk_text_buffer_insert_at_cursor(buffer, utf8.data(), static_cast<int>(utf8.size()));
    }
}

// ---- CListBox ----

namespace {

// Null for a missing control or any kind other than a list box.
GtkTreeModel* ModelOf(const WindowImpl* w) { return w && w->listStore ? GTK_TREE_MODEL(w->listStore) : nullptr; }

bool IterAt(const WindowImpl* w, int index, GtkTreeIter* iter)
{
    GtkTreeModel* model = ModelOf(w);
    // False for a negative index or one at or past the row count.
    return model && index >= 0 && gtk_tree_model_iter_nth_child(model, iter, nullptr, index);
}

}  // namespace

int CListBox::GetCount() const
{
    GtkTreeModel* model = ModelOf(impl());
    // No list store counts as an empty list.
    return model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
}

int CListBox::GetCurSel() const
{
    WindowImpl* w = impl();
    if (!w) return LB_ERR;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget));
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // No selected row gives LB_ERR.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return LB_ERR;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    // A flat list, so the path's first index is the row number.
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

int CListBox::SetCurSel(int index)
{
    WindowImpl* w = impl();
    if (!w) return LB_ERR;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget));
    GtkTreeIter iter;
    if (!IterAt(w, index, &iter)) {
        gtk_tree_selection_unselect_all(selection);
        // -1 clears the selection and reports 0; any other bad index also clears it but gives
        // LB_ERR.
        return index == -1 ? 0 : LB_ERR;
    }
    gtk_tree_selection_select_iter(selection, &iter);
    return index;
}

int CListBox::InsertString(int index, const char* text)
{
    WindowImpl* w = impl();
    if (!w) return LB_ERR;
    int count = GetCount();
    // Valid indexes run from -1 to count: with 3 rows, 3 appends at the end, -1 does the same, and
    // 4 gives LB_ERR.
    if (index < -1 || index > count) return LB_ERR;
    if (index == -1) index = count;
    // The -1 ends the list of column and value pairs.
    gtk_list_store_insert_with_values(w->listStore, nullptr, index, 0, ToUtf8(text ? text : "").c_str(), -1);
    return index;
}

int CListBox::DeleteString(int index)
{
    WindowImpl* w = impl();
    GtkTreeIter iter;
    if (!IterAt(w, index, &iter)) return LB_ERR;
    // Looked at before the removal, which shifts the rows below it up.
    bool wasSelected = GetCurSel() == index;
    gtk_list_store_remove(w->listStore, &iter);
    // The view would select the next row in its place; a list box is left with no selection.
    if (wasSelected) gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget)));
    // Returns the number of rows left.
    return GetCount();
}

void CListBox::GetText(int index, CString& text) const
{
    GtkTreeIter iter;
    // Cleared first, so an invalid index leaves empty text.
    text.Empty();
    if (!IterAt(impl(), index, &iter)) return;
    char* value = nullptr;
    gtk_tree_model_get(ModelOf(impl()), &iter, 0, &value, -1);
    // Back from UTF-8 to the locale's character set.
    text = CString(FromUtf8(value ? value : ""));
    // gtk_tree_model_get returned a copy of the string, freed here.
    g_free(value);
}

// ---- the window menu ----

bool CMenu::AppendMenu(unsigned flags, uintptr_t id, const char* text)
{
    // No control or no menu adds nothing and reports false.
    if (!m_impl || !m_impl->menu) return false;
    bool separator = flags & MF_SEPARATOR;
    // A separator keeps empty text whatever was passed.
    std::string local = separator ? "" : (text ? text : "");
    GtkWidget* item = separator ? gtk_separator_menu_item_new()
                                : gtk_menu_item_new_with_mnemonic(MnemonicToGtk(ToUtf8(local)).c_str());
    // The id is cut to unsigned and stored on separators too.
    g_object_set_data(G_OBJECT(item), "command-id", GUINT_TO_POINTER(static_cast<unsigned>(id)));
    // The text copy is freed with the item.
    g_object_set_data_full(G_OBJECT(item), "menu-text", g_strdup(local.c_str()), g_free);
    if (!separator) {
        // The unary plus turns the captureless lambda into a plain function pointer for
        // G_CALLBACK.
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* menuItem, gpointer data) {
            auto* state = static_cast<DialogState*>(data);
            // Choosing an item sends the dialog WM_SYSCOMMAND with the item's stored id.
            state->owner->SendMessage(WM_SYSCOMMAND, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(menuItem), "command-id")));
        }), m_impl->dialog);
    }
    // Each item is shown itself, since showing the menu does not show items added later.
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_impl->menu), item);
    return true;
}

int CMenu::GetMenuItemCount() const
{
    if (!m_impl || !m_impl->menu) return 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    // Separators count as items too.
    int count = static_cast<int>(g_list_length(children));
    g_list_free(children);
    return count;
}

unsigned CMenu::GetMenuItemID(int position) const
{
    if (!m_impl || !m_impl->menu) return 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    // A negative position wraps to a huge unsigned value, finds no item, and gives 0.
    gpointer item = g_list_nth_data(children, static_cast<unsigned>(position));
    g_list_free(children);
    // Separators and positions past the end give 0.
    if (!item || GTK_IS_SEPARATOR_MENU_ITEM(item)) return 0;
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "command-id"));
}

CString CMenu::GetMenuString(int position) const
{
    // No control or menu gives an empty string.
    if (!m_impl || !m_impl->menu) return {};
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    gpointer item = g_list_nth_data(children, static_cast<unsigned>(position));
    g_list_free(children);
    if (!item || GTK_IS_SEPARATOR_MENU_ITEM(item)) return {};
    // The text as it was appended, in the locale's character set and with its "&".
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "menu-text"));
    // An item without stored text gives an empty string.
    return CString(text ? text : "");
}

// ---- painting ----

int GetSystemMetrics(int index) { return (index == SM_CXICON || index == SM_CYICON) ? 32 : 0; }

CPaintDC::CPaintDC(CWnd* window) : m_window(window), m_context(nullptr)
{
    // Takes the dialog's paint context as it is at construction; null for a window with no dialog.
    if (window && window->impl() && window->impl()->dialog) m_context = window->impl()->dialog->paintContext;
}

// Owns nothing, so destruction has nothing to release.
CPaintDC::~CPaintDC() = default;

void CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    GdkPixbuf* pixbuf = IconPixbuf(icon);
    auto* cr = static_cast<cairo_t*>(m_context);
    // Nothing is drawn for an icon without a pixbuf or when no paint context was taken.
    if (!pixbuf || !cr) return;
    // Drawn at 32 by 32 with its top-left corner at x, y; the scaled copy is released after
    // painting.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
    gdk_cairo_set_source_pixbuf(cr, scaled, x, y);
    cairo_paint(cr);
    g_object_unref(scaled);
}
