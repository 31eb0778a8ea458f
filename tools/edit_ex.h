#pragma once
// An edit field that selects its whole text on Ctrl+A or a double-click.
#include "platform/framework/controls.h"
#include "platform/framework/message_map.h"

class CEditEx : public CEdit {
public:
    bool PreTranslateMessage(MSG* message) override;

protected:
    void OnLButtonDblClk(unsigned flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void SelectAll();
};
