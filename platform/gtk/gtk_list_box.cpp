// The list box over a one-column GTK tree view.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/controls.h"

namespace {

// Null when there is no widget or no list store; every caller then treats the list as empty.
GtkTreeModel* ModelOf(const WindowImpl* w) { return w && w->listStore ? GTK_TREE_MODEL(w->listStore) : nullptr; }

bool IterAt(const WindowImpl* w, int index, GtkTreeIter* iter)
{
    GtkTreeModel* model = ModelOf(w);
    // False for a negative index, and also for one at or past the row count, since GTK finds no
    // nth child there.
    return model && index >= 0 && gtk_tree_model_iter_nth_child(model, iter, nullptr, index);
}

}  // namespace

int CListBox::GetCount() const
{
    GtkTreeModel* model = ModelOf(impl());
    return model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
}

int CListBox::GetCurSel() const
{
    WindowImpl* w = impl();
    if (!w) return LB_ERR;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget));
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // Nothing selected gives LB_ERR. The list is flat, so the path's first index is the row
    // number.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return LB_ERR;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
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
    // Any index that names no row clears the selection. -1 asks for exactly that and returns 0;
    // with 3 rows, SetCurSel(5) also clears but returns LB_ERR.
    if (!IterAt(w, index, &iter)) {
        gtk_tree_selection_unselect_all(selection);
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
    // Valid indexes are -1 through count. Both -1 and count append, so with 3 rows index 3 appends
    // and index 4 fails.
    if (index < -1 || index > count) return LB_ERR;
    if (index == -1) index = count;
    // The text is stored as UTF-8 in column 0, the only column; GetText converts it back to the
    // locale's set.
    gtk_list_store_insert_with_values(w->listStore, nullptr, index, 0, ToUtf8(text ? text : "").c_str(), -1);
    return index;
}

int CListBox::DeleteString(int index)
{
    WindowImpl* w = impl();
    GtkTreeIter iter;
    // A missing widget makes IterAt fail, so w is never used null below.
    if (!IterAt(w, index, &iter)) return LB_ERR;
    // Read before the removal, while the row still sits at index.
    bool wasSelected = GetCurSel() == index;
    gtk_list_store_remove(w->listStore, &iter);
    // The view would select the next row in its place; a list box is left with no selection.
    if (wasSelected) gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(w->widget)));
    // The result is the number of rows that remain, not the removed index.
    return GetCount();
}

void CListBox::GetText(int index, CString& text) const
{
    GtkTreeIter iter;
    // Emptied first, so a bad index or a missing widget leaves an empty string.
    text.Empty();
    if (!IterAt(impl(), index, &iter)) return;
    char* value = nullptr;
    // GTK returns a copy of the cell's string, which is released with g_free once it is converted.
    gtk_tree_model_get(ModelOf(impl()), &iter, 0, &value, -1);
    text = CString(FromUtf8(value ? value : ""));
    g_free(value);
}
