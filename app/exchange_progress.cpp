/*
 * Turns the request engine's progress and outcome into text for one window.
 * InstallExchangeProgress stores the window. It registers WaitForExchange as the exchange waiter
 * and ShowOutcome as the fetch observer, or clears both when given null. While an exchange runs,
 * the waiter's callbacks read the shared ExchangeWatch atomics for completion and byte counts, set
 * its cancel flag when the user cancels, and build the progress line that WaitWhileBusy shows.
 * Afterwards the observer passes the outcome text to ShowStatusNote.
 */
#include "app/exchange_progress.h"

#include <cstdio>

#include "platform/framework/busy_wait.h"
#include "platform/text/codepage.h"

namespace {

CWnd* g_window = nullptr;

std::string SecondsText(std::chrono::milliseconds elapsed)
{
    char text[32];
    // One decimal place: 1234 ms prints as 1.2, with the unit appended after.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(elapsed.count()) / 1000.0);
    return text + LocalText(" 秒");
}

void WaitForExchange(ExchangeWatch& watch)
{
    BusyWork work;
    work.done = [&] { return watch.finished.load(); };
    work.cancel = [&] { watch.cancel.store(true); };
    work.progress = [&] {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - watch.started);
        return ExchangeProgressText(elapsed, watch.bytesSent.load(), watch.bytesReceived.load());
    };
    WaitWhileBusy(g_window, work);
}

void ShowOutcome(const FetchOutcome& outcome) { ShowStatusNote(g_window, FetchOutcomeText(outcome)); }

}  // namespace

void InstallExchangeProgress(CWnd* window)
{
    g_window = window;
    SetExchangeWaiter(window ? WaitForExchange : nullptr);
    SetFetchObserver(window ? ShowOutcome : nullptr);
}

std::string SizeText(uint64_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + LocalText(" 字节");
    char text[32];
    double kib = static_cast<double>(bytes) / 1024.0;
    // 1536 bytes gives kib 1.5 and "1.5 KB"; 5,000,000 bytes gives 4882.8 KiB, which takes the MB
    // branch as "4.8 MB".
    if (kib < 1024.0) std::snprintf(text, sizeof text, "%.1f KB", kib);
    else std::snprintf(text, sizeof text, "%.1f MB", kib / 1024.0);
    return text;
}

std::string ExchangeProgressText(std::chrono::milliseconds elapsed, uint64_t bytesSent, uint64_t bytesReceived)
{
    return LocalText("正在请求… ") + SecondsText(elapsed) + LocalText(" · 已发送 ") + SizeText(bytesSent) +
           LocalText(" · 已接收 ") + SizeText(bytesReceived);
}

std::string FetchOutcomeText(const FetchOutcome& outcome)
{
    std::string text;
    if (outcome.failed) {
        text = LocalText("获取失败：") + outcome.reason;
    } else {
        text = outcome.statusLine.empty() ? LocalText("（没有状态行）") : outcome.statusLine;
        text += LocalText(" · 正文 ") + SizeText(outcome.bodyBytes);
    }
    text += LocalText(" · 用时 ") + SecondsText(outcome.elapsed);
    if (!outcome.notice.empty()) text += LocalText(" · ") + outcome.notice;
    return text;
}
