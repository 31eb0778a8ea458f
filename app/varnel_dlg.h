#pragma once
// The main window. Its members live with their subject: the catalogue's in commands/, Format
// and Decode in tools/, the browser's in browser/, the rest here in app/.
#include <map>

#include "browser/web_browser2.h"
#include "commands/command_catalogue.h"
#include "platform/framework/controls.h"
#include "platform/framework/dialog.h"
#include "platform/framework/event_sink.h"
#include "platform/framework/message_map.h"
#include "tools/edit_ex.h"

class CVarnelDlg : public CDialog {
public:
    explicit CVarnelDlg(CWnd* parent = nullptr);
    ~CVarnelDlg() override;

    CString m_url;
    CString m_sentText;
    CString m_responseHead;
    CWebBrowser2 m_browser;
    CString m_postData;
    HICON m_hIcon;
    bool m_skipNextNavigation = false;
    CString m_responseBody;
    CListBox m_commandList;
    CString m_commandName;
    // The commands behind the list: each entry's stored name, and its URL and form data.
    CommandCatalogue m_commands;
    CRect m_lastClientRect;
    // One axis of a scaled control as the layout left it: the edges every later size scales
    // from with the client extent they belong to, and the edges it last gave the control.
    struct LayoutAxis {
        int32_t low = 0, high = 0, extent = 0;
        int32_t placedLow = 0, placedHigh = 0, placedFor = -1;
    };
    struct LayoutOrigin {
        LayoutAxis x, y;
    };
    std::map<int, LayoutOrigin> m_layoutOrigins;  // by control id
    CEditEx m_urlEdit;
    CEditEx m_postDataEdit;
    CEditEx m_nameEdit;

    void SendCurrentRequest();
    void ShowBodyInBrowser();
    void LoadCommands();

    // Handlers, public so that tests can call them the way the message table does.
    void OnSysCommand(unsigned id, intptr_t lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnRun();
    void OnFormat();
    void OnReset();
    void OnSave();
    void OnCommandListDblClk();
    void OnDelete();
    void OnDecode();
    void OnSize(unsigned type, int cx, int cy);
    void OnBeforeNavigate2(IDispatch* disp, Variant* url, Variant* flags, Variant* targetFrameName,
                           Variant* postData, Variant* headers, bool* cancel);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
