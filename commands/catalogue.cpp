// The catalogue: the list of command names, the dictionary behind it, and Save, Delete and
// recall, kept in step with the command store.
#include "app/varnel_dlg.h"
#include "commands/command_store.h"
#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"

namespace {

CString CommandValue(const CString& url, const CString& postData) { return url + "," + postData; }

// The URL is what stands before the first comma; everything behind it is form data.
void SplitCommandValue(const CString& value, CString& url, CString& postData)
{
    int comma = value.Find(',');
    url = comma < 0 ? CString() : value.Left(comma);
    postData = comma < 0 ? value : value.Mid(comma + 1);
}

bool ListHolds(const CListBox& list, const CString& name)
{
    CString entry;
    for (int i = 0; i < list.GetCount(); ++i) {
        list.GetText(i, entry);
        if (entry == name) return true;
    }
    return false;
}

}  // namespace

void CVarnelDlg::LoadCommands()
{
    for (const CommandRow& row : ReadCommands()) {
        m_commandList.InsertString(-1, row.name);
        m_commands.try_emplace(row.name, CommandValue(row.url, row.postData));
    }
}

void CVarnelDlg::OnSave()
{
    UpdateData(true);
    if (m_commandName.IsEmpty()) {
        AfxMessageBox(LocalText("指令名为空").c_str(), MB_OK);
        return;
    }
    if (ListHolds(m_commandList, m_commandName)) {
        // A refused update must not look done: the dictionary keeps what the store keeps.
        if (UpdateCommand(m_commandName, m_url, m_postData)) m_commands[m_commandName] = CommandValue(m_url, m_postData);
        return;
    }
    if (!InsertCommand(m_commandName, m_url, m_postData)) return;
    m_commandList.InsertString(-1, m_commandName);
    m_commands.try_emplace(m_commandName, CommandValue(m_url, m_postData));
    UpdateData(false);
}

void CVarnelDlg::OnDelete()
{
    int selected = m_commandList.GetCurSel();
    if (selected == LB_ERR) return;
    CString name;
    m_commandList.GetText(selected, name);
    // Only what the store really let go of leaves the window.
    if (!DeleteCommand(name)) return;
    m_commandList.DeleteString(selected);
    m_commands.erase(name);
}

void CVarnelDlg::OnCommandListDblClk()
{
    int selected = m_commandList.GetCurSel();
    if (selected == LB_ERR) return;
    CString name;
    m_commandList.GetText(selected, name);
    CString value = m_commands[name];
    m_commandName = name;
    SplitCommandValue(value, m_url, m_postData);
    UpdateData(false);
}
