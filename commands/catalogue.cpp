// The catalogue: the list of command names, the dictionary behind it, and Save, Delete and
// recall, kept in step with the command store.
#include "app/varnel_dlg.h"
#include "commands/command_store.h"
#include "commands/store_failure.h"
#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"

namespace {

// The entry that Save updates: the selected one when it carries the name (names the locale
// cannot show may look alike in the list), else the first that does.
const CatalogueEntry* ListedEntry(const CListBox& list, const CommandCatalogue& commands, const CString& name)
{
    const CatalogueEntry* selected = commands.EntryAt(list.GetCurSel());
    if (selected && selected->shown == name) return selected;
    return commands.FindShown(name);
}

// A write the store refused is never passed over in silence.
void ReportRefusal(const char* what, const StoreResult& result)
{
    AfxMessageBox(LocalText(std::string(what) + "\n" + StoreFailureReason(result)).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

void CVarnelDlg::LoadCommands()
{
    for (CommandRow& row : ReadCommands()) {
        if (m_commandList.InsertString(-1, row.name) != LB_ERR) m_commands.AppendEntry(row.name, row.storedName);
        m_commands.AddIfAbsent(row.storedName, CommandRequest{std::move(row.url), std::move(row.postData)});
    }
}

void CVarnelDlg::OnSave()
{
    UpdateData(true);
    if (m_commandName.IsEmpty()) {
        AfxMessageBox(LocalText("指令名为空").c_str(), MB_OK);
        return;
    }
    if (const CatalogueEntry* listed = ListedEntry(m_commandList, m_commands, m_commandName)) {
        // The listed entry's own stored name reaches its row, also one the locale cannot show.
        StoredName name = listed->stored;
        StoreResult result = UpdateCommand(name, m_url, m_postData);
        // The list shows the name but its row is gone (removed behind the window's back):
        // Save is there to keep the command, so the row is put back.
        if (result && result.changedRows == 0) result = InsertCommand(name, m_url, m_postData);
        // A refused write must not look done: the dictionary keeps what the store keeps.
        if (!result) {
            ReportRefusal("保存失败", result);
            return;
        }
        m_commands[name] = CommandRequest{m_url, m_postData};
        return;
    }
    StoredName name = StoredNameOf(m_commandName);
    if (StoreResult result = InsertCommand(name, m_url, m_postData); !result) {
        ReportRefusal("保存失败", result);
        return;
    }
    if (m_commandList.InsertString(-1, m_commandName) != LB_ERR) m_commands.AppendEntry(m_commandName, name);
    m_commands.AddIfAbsent(name, CommandRequest{m_url, m_postData});
    UpdateData(false);
}

void CVarnelDlg::OnDelete()
{
    int selected = m_commandList.GetCurSel();
    const CatalogueEntry* entry = m_commands.EntryAt(selected);
    if (selected == LB_ERR || !entry) return;
    StoredName name = entry->stored;
    // Only what the store really let go of leaves the window.
    if (StoreResult result = DeleteCommand(name); !result) {
        ReportRefusal("删除失败", result);
        return;
    }
    m_commandList.DeleteString(selected);
    m_commands.RemoveEntry(selected);
    m_commands.Erase(name);
}

void CVarnelDlg::OnCommandListDblClk()
{
    int selected = m_commandList.GetCurSel();
    const CatalogueEntry* entry = m_commands.EntryAt(selected);
    if (selected == LB_ERR || !entry) return;
    CommandRequest request = m_commands[entry->stored];
    m_commandName = entry->shown;
    m_url = request.url;
    m_postData = request.postData;
    UpdateData(false);
}
