// Scaling the controls in proportion to the client area when the window's size changes.
#include "app/varnel_dlg.h"

namespace {
constexpr int kFirstScaledId = 1000;
constexpr int kLastScaledId = 1135;

// Both edges scaled: a signed 32-bit product (wrapping, never undefined), then a division
// truncating toward zero.
int32_t Scale(int32_t edge, int32_t now, int32_t before)
{
    auto product = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(edge) * now));
    return product / before;
}
}

void CVarnelDlg::OnSize(unsigned type, int cx, int cy)
{
    Default();
    if (type == SIZE_MINIMIZED) return;
    int32_t width = m_lastClientRect.right - m_lastClientRect.left;
    int32_t height = m_lastClientRect.bottom - m_lastClientRect.top;
    for (int id = kFirstScaledId; id <= kLastScaledId; ++id) {
        CWnd* control = GetDlgItem(id);
        if (!control) continue;
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // An axis at 0, before or now, gives nothing to scale by: its edges stay where they are.
        if (width != 0 && cx != 0) {
            rect.left = Scale(rect.left, cx, width);
            rect.right = Scale(rect.right, cx, width);
        }
        if (height != 0 && cy != 0) {
            rect.top = Scale(rect.top, cy, height);
            rect.bottom = Scale(rect.bottom, cy, height);
        }
        control->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), true);
    }
    // Keep the last nonzero extent of an axis, so that the next real size scales from it.
    CRect client;
    GetClientRect(&client);
    if (client.Width() != 0 || width == 0) m_lastClientRect.right = m_lastClientRect.left + client.Width();
    if (client.Height() != 0 || height == 0) m_lastClientRect.bottom = m_lastClientRect.top + client.Height();
}
