// The box each control sits in within the client area: exactly the rectangle the layout gave
// the control, however small. GTK will not draw a widget below its minimum size, so the widget
// inside gets at least that and is drawn (and takes pointer input) only inside the box, the
// way a control that is too small for its content shows on the platform the windows come from.
#include "platform/gtk/gtk_internal.h"

#include <algorithm>

namespace {

struct ClipBox {
    GtkEventBox parent;
};
struct ClipBoxClass {
    GtkEventBoxClass parentClass;
};

G_DEFINE_TYPE(ClipBox, clip_box, GTK_TYPE_EVENT_BOX)

// The box asks for nothing of its own: its size request (the given rectangle) is its size.
void NoSize(GtkWidget*, int* minimum, int* natural) { *minimum = *natural = 0; }
void NoSizeFor(GtkWidget*, int, int* minimum, int* natural) { *minimum = *natural = 0; }

void AllocateClipBox(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!child || !gtk_widget_get_visible(child)) return;
    // The width first, then the height the child needs at that width (a wrapping label needs
    // less at the given width than at its narrowest).
    int minimumWidth = 0, minimumHeight = 0;
    gtk_widget_get_preferred_width(child, &minimumWidth, nullptr);
    int width = std::max(allocation->width, minimumWidth);
    gtk_widget_get_preferred_height_for_width(child, width, &minimumHeight, nullptr);
    GtkAllocation inside{0, 0, width, std::max(allocation->height, minimumHeight)};
    gtk_widget_size_allocate(child, &inside);
}

void clip_box_class_init(ClipBoxClass* klass)
{
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->get_preferred_width = NoSize;
    widgetClass->get_preferred_height = NoSize;
    widgetClass->get_preferred_width_for_height = NoSizeFor;
    widgetClass->get_preferred_height_for_width = NoSizeFor;
    widgetClass->size_allocate = AllocateClipBox;
    // Only a frame for what it holds: screen readers pass over a filler to the control inside.
    gtk_widget_class_set_accessible_role(widgetClass, ATK_ROLE_FILLER);
}

void clip_box_init(ClipBox* box)
{
    // Its own window clips what the control draws; events pass on to the control's windows.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), TRUE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), FALSE);
}

}  // namespace

GtkWidget* NewClipBox(GtkWidget* child)
{
    GtkWidget* box = GTK_WIDGET(g_object_new(clip_box_get_type(), nullptr));
    gtk_container_add(GTK_CONTAINER(box), child);
    return box;
}
