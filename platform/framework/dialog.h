#pragma once
// Dialogs built from templates, run modally in a nested loop until EndDialog.
#include <memory>

#include "platform/framework/message_map.h"
#include "platform/framework/wnd.h"

class CDataExchange;
struct DialogState;

class CDialog : public CWnd {
public:
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window and every control of the template, shows it, calls OnInitDialog, and
    // handles messages until EndDialog; Esc and the close box cancel. Returns EndDialog's result,
    // or -1 when the window could not be made.
    virtual intptr_t DoModal();
    // The same window without the nested loop: shown at once, for callers that drive it.
    bool Create();
    void DestroyWindow();
    void EndDialog(int result);
    bool IsModalRunning() const;

    // true pulls every control's text into its field; false pushes the fields into the controls.
    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    bool OnWndMsg(MSG& message, intptr_t& result) override;

private:
    bool BuildWindow();
    bool ShowAndInitialise();
    friend struct DialogState;

    int m_templateId;
    CWnd* m_parent;
    std::unique_ptr<DialogState> m_state;
};

// The extended dialog: the same, with a background the program may set (it sets none).
class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
};
