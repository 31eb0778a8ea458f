// The program's resource table: templates, strings, and icons decoded from PNG.
#include "platform/gtk/gtk_internal.h"

#include <map>

struct IconHandle {
    GdkPixbuf* pixbuf = nullptr;
};

namespace {
// Null until AfxSetResourceTable installs one; until then every lookup below finds nothing.
const ResourceTable* g_table = nullptr;
}

void AfxSetResourceTable(const ResourceTable* table) { g_table = table; }

const DialogTemplate* FindDialogTemplate(int id)
{
    if (!g_table) return nullptr;
    // A linear search; when ids repeat, the first entry wins.
    for (const DialogTemplate& t : g_table->dialogs)
        if (t.id == id) return &t;
    return nullptr;
}

CString LoadResourceString(int id)
{
    if (!g_table) return {};
    for (const StringResource& s : g_table->strings)
        if (s.id == id) return CString(FromUtf8(s.text ? s.text : ""));
    return {};
}

HICON LoadIconResource(int id)
{
    // Decoded icons are kept per id for the life of the program. The HICON handed out points into
    // this map, and std::map entries do not move when others are added.
    static std::map<int, IconHandle> loaded;
    if (auto found = loaded.find(id); found != loaded.end()) return &found->second;
    if (!g_table) return nullptr;
    for (const IconResource& icon : g_table->icons) {
        if (icon.id != id) continue;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        bool ok = gdk_pixbuf_loader_write(loader, icon.png.data(), icon.png.size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        // The loader owns its pixbuf and is released on the next line, so a reference is taken to
        // keep the image.
        if (pixbuf) g_object_ref(pixbuf);
        g_object_unref(loader);
        // A failed decode is not stored, so each later call for this id decodes again.
        if (!pixbuf) return nullptr;
        return &(loaded[id] = IconHandle{pixbuf});
    }
    return nullptr;
}

GdkPixbuf* IconPixbuf(HICON icon) { return icon ? icon->pixbuf : nullptr; }
