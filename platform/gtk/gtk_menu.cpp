// The window menu over a GTK menu.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"

// Fails without a menu. The command id and the text exactly as given are stored on the item as
// object data, which GetMenuItemID and GetMenuString read back by position.
bool CMenu::AppendMenu(unsigned flags, uintptr_t id, const char* text)
{
    if (!m_impl || !m_impl->menu) return false;
    bool separator = flags & MF_SEPARATOR;
    // A separator keeps empty text, whatever was passed.
    std::string local = separator ? "" : (text ? text : "");
    GtkWidget* item = separator ? gtk_separator_menu_item_new()
                                : gtk_menu_item_new_with_mnemonic(MnemonicToGtk(ToUtf8(local)).c_str());
    g_object_set_data(G_OBJECT(item), "command-id", GUINT_TO_POINTER(static_cast<unsigned>(id)));
    g_object_set_data_full(G_OBJECT(item), "menu-text", g_strdup(local.c_str()), g_free);
    if (!separator) {
        // The unary plus turns the capture-free lambda into a plain function pointer for
        // G_CALLBACK. Choosing the item sends WM_SYSCOMMAND with its id to the dialog's owner,
        // through the DialogState passed as data.
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* menuItem, gpointer data) {
            auto* state = static_cast<DialogState*>(data);
            state->owner->SendMessage(WM_SYSCOMMAND, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(menuItem), "command-id")));
        }), m_impl->dialog);
    }
    // Shown before it is appended: the menu shows only items that are themselves visible.
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_impl->menu), item);
    return true;
}

int CMenu::GetMenuItemCount() const
{
    if (!m_impl || !m_impl->menu) return 0;
    // The count includes separators, like the positions used by the two getters below.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    int count = static_cast<int>(g_list_length(children));
    g_list_free(children);
    return count;
}

unsigned CMenu::GetMenuItemID(int position) const
{
    if (!m_impl || !m_impl->menu) return 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    // A position past the last item yields null here, and so 0 below.
    gpointer item = g_list_nth_data(children, static_cast<unsigned>(position));
    g_list_free(children);
    // Separators also report 0, though they carry an id.
    if (!item || GTK_IS_SEPARATOR_MENU_ITEM(item)) return 0;
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "command-id"));
}

CString CMenu::GetMenuString(int position) const
{
    if (!m_impl || !m_impl->menu) return {};
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_impl->menu));
    gpointer item = g_list_nth_data(children, static_cast<unsigned>(position));
    g_list_free(children);
    if (!item || GTK_IS_SEPARATOR_MENU_ITEM(item)) return {};
    // The text as it was appended, in the locale's character set and with its "&".
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "menu-text"));
    return CString(text ? text : "");
}
