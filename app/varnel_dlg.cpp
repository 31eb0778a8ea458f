// The main window: fields, data exchange, start-up, the window menu, painting, Run and Reset.
#include "app/varnel_dlg.h"

#include "app/about_dlg.h"
#include "platform/framework/data_exchange.h"
#include "platform/framework/message_box.h"
#include "request/request.h"
#include "res/resource.h"

// The icon is loaded once here and serves as the large and small window icon, the minimized
// painting and the drag icon.
CVarnelDlg::CVarnelDlg(CWnd* parent) : CDialog(IDD_VARNEL_DIALOG, parent), m_hIcon(LoadIconResource(IDR_MAINFRAME)) {}

CVarnelDlg::~CVarnelDlg() = default;

void CVarnelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // UpdateData(true) copies these controls into the members and UpdateData(false) copies them
    // back; the URL, post data and name edits are bound both as text and as CEditEx controls.
    DDX_Text(dx, IDC_EDIT_URL, m_url);
    DDX_Text(dx, IDC_EDIT_SENT, m_sentText);
    DDX_Text(dx, IDC_EDIT_HEAD, m_responseHead);
    DDX_Control(dx, IDC_EXPLORER, m_browser);
    DDX_Text(dx, IDC_EDIT_POSTDATA, m_postData);
    DDX_Control(dx, IDC_LIST_COMMANDS, m_commandList);
    DDX_Text(dx, IDC_EDIT_NAME, m_commandName);
    DDX_Control(dx, IDC_EDIT_URL, m_urlEdit);
    DDX_Control(dx, IDC_EDIT_POSTDATA, m_postDataEdit);
    DDX_Control(dx, IDC_EDIT_NAME, m_nameEdit);
}

BEGIN_MESSAGE_MAP(CVarnelDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BUTTON_RUN, &CVarnelDlg::OnRun)
    ON_BN_CLICKED(IDC_BUTTON_FORMAT, &CVarnelDlg::OnFormat)
    ON_BN_CLICKED(IDC_BUTTON_RESET, &CVarnelDlg::OnReset)
    ON_BN_CLICKED(IDC_BUTTON_SAVE, &CVarnelDlg::OnSave)
    ON_LBN_DBLCLK(IDC_LIST_COMMANDS, &CVarnelDlg::OnCommandListDblClk)
    ON_BN_CLICKED(IDC_BUTTON_DELETE, &CVarnelDlg::OnDelete)
    ON_BN_CLICKED(IDC_BUTTON_DECODE, &CVarnelDlg::OnDecode)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CVarnelDlg, CDialog)
    ON_EVENT(CVarnelDlg, IDC_EXPLORER, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2)
END_EVENTSINK_MAP()

bool CVarnelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(false)) {
        CString aboutMenu = LoadResourceString(IDS_ABOUTBOX);
        // The separator and the About item are added only when the string resource is non-empty.
        if (!aboutMenu.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
        }
    }
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    // Records the starting client extent that the first OnSize scales the controls from.
    GetClientRect(&m_lastClientRect);
    LoadCommands();

    // Set before the first navigation; the save benchmark waits for it to be cleared before
    // treating the window as ready.
    m_skipNextNavigation = true;
    Variant empty;
    m_browser.Navigate("about:blank", &empty, &empty, &empty, &empty);
    UpdateData(false);
    return true;
}

void CVarnelDlg::OnSysCommand(unsigned id, intptr_t)
{
    // The low four bits of a system command id are used by the system, so they are masked off
    // before comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    Default();
}

void CVarnelDlg::OnPaint()
{
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, dc.GetSafeHdc(), 0);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon: a 100-pixel-wide client and a 32-pixel icon give (100 - 32 + 1) / 2 = 34.
    int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HICON CVarnelDlg::OnQueryDragIcon() { return m_hIcon; }

void CVarnelDlg::OnRun()
{
    // What the user asked for wins over whatever the page is doing.
    m_browser.Stop();
    UpdateData(true);
    // Non-empty post data goes through Fetch, which fills the sent text and head; otherwise the
    // browser navigates to the URL itself.
    if (m_postData.GetLength() > 0) {
        SendCurrentRequest();
        ShowBodyInBrowser();
        return;
    }
    m_browser.Navigate(m_url, nullptr, nullptr, nullptr, nullptr);
    ShowBodyInBrowser();
}

void CVarnelDlg::SendCurrentRequest()
{
    Request request;
    UpdateData(true);
    bool isPost = m_postData.GetLength() > 0;
    // Fetch takes sent, head and body by reference; sent starts as the post data, and whatever it
    // holds afterwards becomes the sent text shown.
    CString sent = m_postData;
    CString head;
    CString body;
    request.Fetch(isPost, m_url, sent, head, body);
    m_sentText = sent;
    m_responseHead = head;
    m_responseBody = body;
    UpdateData(false);
}

void CVarnelDlg::OnReset()
{
    m_url.Empty();
    m_sentText.Empty();
    m_responseHead.Empty();
    m_postData.Empty();
    UpdateData(false);
}
