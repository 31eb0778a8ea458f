// What screen readers call the edits and the list: the label a sighted user reads as their name.
#include "platform/gtk/gtk_internal.h"

namespace {

// The label a screen reader announces for an edit or a list: the text label set right above
// it, overlapping it sideways, nearest first. Template order would name the form-data box
// after the receiving-status label that happens to precede it there; on screen each box has
// its own label above it, and that is what a sighted user reads as its name.
const ControlTemplate* LabelAbove(const DialogTemplate& tmpl, const ControlTemplate& control)
{
    const ControlTemplate* best = nullptr;
    for (const ControlTemplate& label : tmpl.controls) {
        if (label.kind != ControlKind::Static || !label.text || !*label.text) continue;
        bool above = label.y + label.cy <= control.y + 1;
        bool overlaps = label.x < control.x + control.cx && control.x < label.x + label.cx;
        if (above && overlaps && (!best || label.y + label.cy > best->y + best->cy)) best = &label;
    }
    return best;
}

}  // namespace

void NameForScreenReaders(DialogState& state)
{
    const auto& templates = state.tmpl->controls;
    for (size_t i = 0; i < templates.size(); ++i) {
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
        GtkWidget* labelWidget = state.controls[static_cast<size_t>(label - templates.data())]->widget;
        std::string name = gtk_label_get_text(GTK_LABEL(labelWidget));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        atk_object_set_name(accessible, name.c_str());
        AtkObject* labelAccessible = gtk_widget_get_accessible(labelWidget);
        atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, labelAccessible);
        atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, accessible);
    }
}
