// The template's controls as GTK widgets: one builder per kind of control, their signals, and
// where the layout puts them.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"
#include "platform/framework/message_box.h"

namespace {

// Packs the notification code into the high 16 bits of wParam and the id into the low 16; code 2
// and id 7 give 0x00020007.
void DispatchCommand(DialogState* state, unsigned code, int id)
{
    MSG msg;
    msg.target = state->owner;
    msg.message = WM_COMMAND;
    msg.code = code;
    msg.id = id;
    // The id is cut to 16 bits, so -1 becomes 0xFFFF in wParam while msg.id keeps -1.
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
    // IDOK when no button is a default push button; when several are, the last in template order
    // wins.
    int id = IDOK;
    for (auto& control : impl->dialog->controls)
        if (control->kind == WindowImpl::Kind::Button && (control->style & BS_DEFPUSHBUTTON)) id = control->id;
    DispatchCommand(impl->dialog, BN_CLICKED, id);
}

gboolean OnEditButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    // Only a primary-button double-click, and only once a CWnd object is bound; returning FALSE
    // leaves GTK's own double-click handling in place.
    if (event->type != GDK_2BUTTON_PRESS || event->button != 1 || !impl->object) return FALSE;
    MSG msg;
    msg.target = impl->object;
    msg.message = WM_LBUTTONDBLCLK;
    // The key state is published before any handler runs so handlers can ask for it.
    msg.keyState = KeyStateFromModifiers(static_cast<GdkModifierType>(event->state));
    msg.point = {static_cast<int32_t>(event->x), static_cast<int32_t>(event->y)};
    SetCurrentKeyState(msg.keyState);
    // PreTranslateMessage gets the first pass; TRUE stops GTK from handling the click.
    if (impl->object->PreTranslateMessage(&msg)) return TRUE;
    intptr_t result = 0;
    // Handled or not decides whether GTK still handles the click itself.
    return impl->object->HandleMessage(msg, result);
}

gboolean OnListButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<WindowImpl*>(data);
    // Connected after the default handler, so the clicked row is already selected when LBN_DBLCLK
    // goes out.
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && (impl->style & LBS_NOTIFY))
        DispatchCommand(impl->dialog, LBN_DBLCLK, impl->id);
    return FALSE;
}

GtkWidget* Scrolled(GtkWidget* inner, uint32_t style)
{
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // Never a horizontal bar; WS_VSCROLL keeps the vertical bar always shown, otherwise it appears
    // only when needed.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   (style & WS_VSCROLL) ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), (style & WS_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    // Classic scroll bars take their own space instead of floating over the text.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), inner);
    return scrolled;
}

void AddClass(GtkWidget* widget, const char* name) { gtk_style_context_add_class(gtk_widget_get_style_context(widget), name); }

// Off until AfxEnableControlContainer; until then every ActiveX control fails to build.
bool g_controlContainerEnabled = false;

void BuildStatic(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::Static;
    impl.widget = gtk_label_new(nullptr);
    // SS_NOPREFIX shows "&" as written; otherwise MnemonicToGtk turns its markers into GTK
    // mnemonics.
    if (t.style & SS_NOPREFIX) gtk_label_set_text(GTK_LABEL(impl.widget), t.text ? t.text : "");
    else gtk_label_set_text_with_mnemonic(GTK_LABEL(impl.widget), MnemonicToGtk(t.text ? t.text : "").c_str());
    gtk_label_set_xalign(GTK_LABEL(impl.widget), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(impl.widget), 0.0f);
    // Wraps at words and breaks inside a word only when it does not fit on a line.
    gtk_label_set_line_wrap(GTK_LABEL(impl.widget), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(impl.widget), PANGO_WRAP_WORD_CHAR);
    impl.outer = impl.widget;
}

void BuildIcon(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::Icon;
    impl.widget = gtk_image_new();
    if (GdkPixbuf* pixbuf = IconPixbuf(LoadIconResource(t.iconId))) {
        // The scaled copy is ours; the image takes its own reference, so ours is dropped at once.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
        gtk_image_set_from_pixbuf(GTK_IMAGE(impl.widget), scaled);
        g_object_unref(scaled);
    }
    gtk_widget_set_halign(impl.widget, GTK_ALIGN_START);
    impl.outer = impl.widget;
}

void BuildButton(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::Button;
    impl.widget = gtk_button_new_with_mnemonic(MnemonicToGtk(t.text ? t.text : "").c_str());
    AddClass(impl.widget, "control");
    // The class only styles the button; Return in an edit finds the default button by its style
    // bit.
    if (t.style & BS_DEFPUSHBUTTON) AddClass(impl.widget, "default");
    // The impl lives on the heap behind a unique_ptr, so its address stays the same after it moves
    // into state.controls.
    g_signal_connect(impl.widget, "clicked", G_CALLBACK(OnButtonClicked), &impl);
    impl.outer = impl.widget;
}

void BuildMultiLineEdit(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::MultiEdit;
    impl.widget = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(impl.widget), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(impl.widget), !(t.style & ES_READONLY));
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(impl.widget), 2);
    if (t.style & ES_READONLY) AddClass(impl.widget, "readonly");
    // The text view stays impl.widget for signals and text; the scrolled window is what is placed.
    impl.outer = Scrolled(impl.widget, t.style);
    AddClass(impl.outer, "control");
    g_signal_connect(impl.widget, "button-press-event", G_CALLBACK(OnEditButtonPress), &impl);
}

void BuildOneLineEdit(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::Edit;
    impl.widget = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(impl.widget), (t.style & WS_BORDER) != 0);
    // One character keeps the entry's requested width small, so narrow template rectangles still
    // fit it.
    gtk_entry_set_width_chars(GTK_ENTRY(impl.widget), 1);
    g_signal_connect(impl.widget, "activate", G_CALLBACK(OnEntryActivate), &impl);
    impl.outer = impl.widget;
    g_signal_connect(impl.widget, "button-press-event", G_CALLBACK(OnEditButtonPress), &impl);
}

void BuildListBox(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::ListBox;
    impl.listStore = gtk_list_store_new(1, G_TYPE_STRING);
    impl.widget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(impl.listStore));
    // The view now holds the store; listStore stays valid for as long as the view lives.
    g_object_unref(impl.listStore);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(impl.widget), FALSE);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(impl.widget), FALSE);
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    // No vertical padding, so rows sit close together.
    g_object_set(renderer, "ypad", 0, nullptr);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(impl.widget), -1, "", renderer, "text", 0, nullptr);
    g_signal_connect_after(impl.widget, "button-press-event", G_CALLBACK(OnListButtonPress), &impl);
    impl.outer = Scrolled(impl.widget, t.style);
    AddClass(impl.outer, "control");
}

// An embedded control exists only once the program has asked for control containment.
bool BuildEmbedded(WindowImpl& impl, const ControlTemplate& t)
{
    impl.kind = WindowImpl::Kind::Browser;
    // The kind is set even on failure; a false return makes CreateControls stop.
    if (!g_controlContainerEnabled) return false;
    impl.browser = CreateBrowserControl(t.classId, impl);
    if (!impl.browser) return false;
    // The widget is the web view; outer is the overlay holding it and the notice line.
    impl.widget = impl.browser->widget();
    impl.outer = impl.browser->outer();
    return true;
}

bool BuildWidget(WindowImpl& impl, const ControlTemplate& t)
{
    switch (t.kind) {
    case ControlKind::Static: BuildStatic(impl, t); return true;
    case ControlKind::Icon: BuildIcon(impl, t); return true;
    case ControlKind::Button: BuildButton(impl, t); return true;
    case ControlKind::Edit:
        if (t.style & ES_MULTILINE) BuildMultiLineEdit(impl, t);
        else BuildOneLineEdit(impl, t);
        return true;
    case ControlKind::ListBox: BuildListBox(impl, t); return true;
    case ControlKind::ActiveX: return BuildEmbedded(impl, t);
    }
    // A kind not handled above fails the whole dialog.
    return false;
}

}  // namespace

void AfxEnableControlContainer() { g_controlContainerEnabled = true; }

void PlaceControl(WindowImpl& impl, const CRect& rect)
{
    // The requested rectangle is kept even when the allocation below is skipped.
    impl.placed = rect;
    gtk_layout_move(GTK_LAYOUT(impl.dialog->client), impl.box, rect.left, rect.top);
    // A negative width or height, as when right is left of left, becomes 0.
    gtk_widget_set_size_request(impl.box, std::max(0, rect.Width()), std::max(0, rect.Height()));
    // A resize queued from inside the client's own allocation (a layout on a size change) is
    // dropped, so the control takes its rectangle now, as the client would give it.
    if (!gtk_widget_get_visible(impl.box) || !gtk_widget_get_realized(impl.dialog->client)) return;
    // The box gets exactly the rectangle; the clip box itself gives its child at least its minimum
    // size.
    GtkAllocation allocation{rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height())};
    gtk_widget_size_allocate(impl.box, &allocation);
}

bool CreateControls(DialogState& state)
{
    std::vector<GtkWidget*> focusChain;
    for (const ControlTemplate& t : state.tmpl->controls) {
        auto impl = std::make_unique<WindowImpl>();
        impl->id = t.id;
        impl->style = t.style;
        impl->dialog = &state;
        // One failed control stops the rest; the controls already built stay in state.controls.
        if (!BuildWidget(*impl, t)) return false;
        impl->defaultObject = std::make_unique<CWnd>();
        impl->defaultObject->AttachImpl(impl.get());
        // A multi-line edit can take focus even without WS_TABSTOP, so its text can be selected
        // and scrolled.
        gtk_widget_set_can_focus(impl->widget, (t.style & WS_TABSTOP) != 0 || impl->kind == WindowImpl::Kind::MultiEdit);
        // Template coordinates converted to pixels by the dialog's own ToPixels.
        CRect rect = state.ToPixels(t.x, t.y, t.cx, t.cy);
        // The clip box, not the control, is what the layout holds and the focus chain lists.
        impl->box = NewClipBox(impl->outer);
        // Put at its spot first; PlaceControl then moves it there again and sizes it.
        gtk_layout_put(GTK_LAYOUT(state.client), impl->box, rect.left, rect.top);
        PlaceControl(*impl, rect);
        // Tab order is template order of the WS_TABSTOP controls.
        if (t.style & WS_TABSTOP) focusChain.push_back(impl->box);
        state.controls.push_back(std::move(impl));
    }
    GList* chain = nullptr;
    for (GtkWidget* widget : focusChain) chain = g_list_append(chain, widget);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(state.client), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    // Runs after all controls exist, since labels are found by template position in
    // state.controls.
    NameForScreenReaders(state);
    return true;
}
