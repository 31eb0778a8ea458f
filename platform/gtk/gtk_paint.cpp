// Painting: the icon drawn into the window while it paints itself.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"

// Both icon dimensions are 32, matching the size DrawIcon scales to; every other metric reads 0.
int GetSystemMetrics(int index) { return (index == SM_CXICON || index == SM_CYICON) ? 32 : 0; }

CPaintDC::CPaintDC(CWnd* window) : m_window(window), m_context(nullptr)
{
    // The context is the dialog's while it paints and null otherwise; DrawIcon then does nothing.
    if (window && window->impl() && window->impl()->dialog) m_context = window->impl()->dialog->paintContext;
}

CPaintDC::~CPaintDC() = default;

void CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    GdkPixbuf* pixbuf = IconPixbuf(icon);
    auto* cr = static_cast<cairo_t*>(m_context);
    if (!pixbuf || !cr) return;
    // Every icon is drawn scaled to 32 by 32 at (x, y). The scaled copy is released once it is
    // painted.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
    gdk_cairo_set_source_pixbuf(cr, scaled, x, y);
    cairo_paint(cr);
    g_object_unref(scaled);
}
