// Dialog templates, strings and icons of the program, as data.
#include "platform/framework/resources.h"
#include "platform/framework/styles.h"
#include "res/resource.h"

namespace {

// Every control is a visible child of its dialog; the kinds below add to this base.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes each label start a new group of controls.
constexpr uint32_t kLabel = kChild | SS_LEFT | WS_GROUP;
constexpr uint32_t kLineEdit = kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The status boxes are read-only multi-line fields with a vertical scroll bar; the post-data box
// below is the same but editable.
constexpr uint32_t kStatusEdit = kChild | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP;
constexpr uint32_t kPostEdit = kChild | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP;
constexpr uint32_t kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// Passed as the class id of the embedded ActiveX control.
constexpr const char* kWebBrowserClassId = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Template order is tab order.
constexpr ControlTemplate kMainControls[] = {
    {ControlKind::Static, IDC_STATIC, kLabel, "http://192.168.1.20:8670/xxx  ", 203, 7, 347, 8},
    {ControlKind::Edit, IDC_EDIT_URL, kLineEdit, "", 203, 16, 583, 16},
    {ControlKind::Button, IDC_BUTTON_RUN, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, "运行", 151, 13, 47, 20},
    {ControlKind::Edit, IDC_EDIT_SENT, kStatusEdit, "", 149, 344, 234, 74},
    {ControlKind::Edit, IDC_EDIT_HEAD, kStatusEdit, "", 149, 432, 234, 58},
    {ControlKind::Static, IDC_STATIC, kLabel, "发送状态", 149, 335, 89, 8},
    {ControlKind::Static, IDC_STATIC, kLabel, "接收状态", 150, 420, 89, 8},
    {ControlKind::Edit, IDC_EDIT_POSTDATA, kPostEdit, "", 149, 62, 233, 272},
    {ControlKind::Static, IDC_STATIC, kLabel, "Post数据:(格式 k1=v1&&k2=v2  非空是POST，为空是GET )", 162, 42, 201, 8},
    {ControlKind::ActiveX, IDC_EXPLORER, kChild | WS_TABSTOP, "", 395, 60, 457, 407, kWebBrowserClassId},
    {ControlKind::Button, IDC_BUTTON_FORMAT, kButton, "排版", 399, 469, 47, 20},
    {ControlKind::Button, IDC_BUTTON_RESET, kButton, "重置", 795, 14, 47, 20},
    {ControlKind::ListBox, IDC_LIST_COMMANDS,
     kChild | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, "", 7, 62, 133, 428},
    {ControlKind::Button, IDC_BUTTON_SAVE, kButton, "保存", 6, 36, 47, 20},
    {ControlKind::Edit, IDC_EDIT_NAME, kLineEdit, "", 7, 16, 134, 19},
    {ControlKind::Static, IDC_STATIC, kLabel, "指令名称：", 7, 5, 42, 10},
    {ControlKind::Button, IDC_BUTTON_DELETE, kButton, "删除", 93, 36, 47, 20},
    {ControlKind::Button, IDC_BUTTON_DECODE, kButton, "解码", 453, 469, 47, 20},
    {ControlKind::Static, IDC_STATIC, kLabel, "双击某条目↓", 63, 42, 28, 16},
    {ControlKind::Static, IDC_STATIC, kLabel, "", 652, 38, 191, 24},
};

// The icon entry has nullptr in the slot where the ActiveX entry gives its class id, and
// IDR_MAINFRAME after it, the number under which the main icon is registered below.
constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Icon, IDC_STATIC, kChild | SS_ICON, "", 11, 17, 20, 20, nullptr, IDR_MAINFRAME},
    {ControlKind::Static, IDC_STATIC, kChild | SS_LEFT | SS_NOPREFIX, "Tolmira Version 2.0", 40, 10, 119, 8},
    {ControlKind::Static, IDC_STATIC, kChild | SS_LEFT, "tolmira-dev@example.org", 40, 25, 119, 8},
    {ControlKind::Button, 1 /* IDOK */, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK", 178, 7, 50, 14},
};

// The viewer's single edit field is multi-line and editable; its number 1016 is also the decode
// button's, which sits in a different dialog.
constexpr ControlTemplate kBodyControls[] = {
    {ControlKind::Edit, IDC_EDIT_BODY,
     kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, "", 7, 7, 456, 354},
};

// Each dialog names its template id, caption, styles and font, and points at its control array.
// Only the main dialog is WS_VISIBLE and resizable, with minimize and maximize boxes and
// WS_EX_APPWINDOW; the other two are modal frames.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Tolmira", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 235, 55,
     "MS Sans Serif", 8, kAboutControls},
    {IDD_VARNEL_DIALOG, "Tolmira",
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
     WS_EX_APPWINDOW, 0, 0, 859, 497, "MS Sans Serif", 8, kMainControls},
    {IDD_DIALOG_BODY, "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0,
     470, 368, "MS Shell Dlg", 8, kBodyControls},
};

// Text of the About menu entry, kept under IDS_ABOUTBOX; the & marks its access key.
constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Tolmira..."},
};

}  // namespace

// The main icon as PNG bytes and their count; being extern, they are defined in another
// translation unit.
extern const unsigned char kMainIconPng[];
extern const unsigned kMainIconPngSize;

// The arrays are function-local statics, built once on the first call; every call returns the same
// table, so the reference stays valid for the life of the program.
const ResourceTable& TolmiraResources()
{
    static const IconResource icons[] = {{IDR_MAINFRAME, {kMainIconPng, kMainIconPngSize}}};
    static const ResourceTable table{kDialogs, kStrings, icons};
    return table;
}
