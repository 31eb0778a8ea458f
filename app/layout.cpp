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

// Scales one axis of a control from the extent `before` (the recorded one) to `now`.
// Truncated edges scaled again lose a little more each time: shrinking to a small window and
// back would leave controls a few pixels off. So while a control still has the edges this
// layout last gave it for the recorded extent, they are scaled from the edges it had when
// that began (one truncation, however many sizes the window went through); edges set by
// anyone else, or for another record, start a new origin from where the control is.
void ScaleAxis(CVarnelDlg::LayoutAxis& axis, int32_t& low, int32_t& high, int32_t before, int32_t now)
{
    if (low != axis.placedLow || high != axis.placedHigh || before != axis.placedFor) {
        axis.low = low;
        axis.high = high;
        axis.extent = before;
    }
    // An axis at 0, before or now, gives nothing to scale by: its edges stay where they are.
    if (axis.extent != 0 && now != 0) {
        low = Scale(axis.low, now, axis.extent);
        high = Scale(axis.high, now, axis.extent);
        axis.placedFor = now;
    } else {
        axis.placedFor = before;
    }
    axis.placedLow = low;
    axis.placedHigh = high;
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
        LayoutOrigin& origin = m_layoutOrigins[id];
        ScaleAxis(origin.x, rect.left, rect.right, width, cx);
        ScaleAxis(origin.y, rect.top, rect.bottom, height, cy);
        control->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), true);
    }
    // Keep the last nonzero extent of an axis, so that the next real size scales from it.
    CRect client;
    GetClientRect(&client);
    if (client.Width() != 0 || width == 0) m_lastClientRect.right = m_lastClientRect.left + client.Width();
    if (client.Height() != 0 || height == 0) m_lastClientRect.bottom = m_lastClientRect.top + client.Height();
}
