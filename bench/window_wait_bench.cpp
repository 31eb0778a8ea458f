// The window while a 100 MB body arrives from loopback: the longest time between two frames
// that the window painted, and how long the exchange took, once with the window's busy wait
// and once with Fetch blocking the window's thread until its worker is done. The two take turns
// round after round; the summary gives the median, minimum and maximum over the rounds.
// Usage: window_wait_bench [--rounds N]   (needs a display; run it under xvfb-run)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange_progress.h"
#include "app/varnel_dlg.h"
#include "platform/framework/app.h"
#include "platform/testing/ui_testing.h"
#include "request/request.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBodySize = 100'000'000;

struct Round {
    double longestGapMs = 0;
    double exchangeMs = 0;
    size_t frames = 0;
};

Round Measure(CVarnelDlg& window, const std::string& url, bool busyWait)
{
    InstallExchangeProgress(busyWait ? &window : nullptr);
    ui_testing::PumpEvents(200);
    ui_testing::StartFrameLog(&window);
    ui_testing::PumpEvents(100);
    CString sent, head, body;
    Clock::time_point started = Clock::now();
    Request().Fetch(false, url.c_str(), sent, head, body);
    Clock::time_point ended = Clock::now();
    ui_testing::PumpEvents(100);
    std::vector<Clock::time_point> frames = ui_testing::StopFrameLog(&window);
    InstallExchangeProgress(nullptr);
    if (static_cast<size_t>(body.GetLength()) != kBodySize) std::fprintf(stderr, "short body: %d\n", body.GetLength());
    // Gaps that overlap the exchange: from the last frame before it to the first one after it.
    Round round;
    round.exchangeMs = std::chrono::duration<double, std::milli>(ended - started).count();
    Clock::time_point previous = started;
    for (Clock::time_point frame : frames) {
        if (frame < started) {
            previous = frame;
            continue;
        }
        round.longestGapMs = std::max(round.longestGapMs, std::chrono::duration<double, std::milli>(frame - previous).count());
        previous = frame;
        ++round.frames;
        if (frame > ended) break;
    }
    return round;
}

void Summarise(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-36s median %9.1f   min %9.1f   max %9.1f\n", name, values[values.size() / 2], values.front(), values.back());
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    ui_testing::InitGtk();
    AfxSetResourceTable(&TolmiraResources());
    AfxEnableControlContainer();
    testing_support::LoopbackServer server(testing_support::HttpReply(std::string(kBodySize, 'x'), "text/plain"));
    auto window = std::make_unique<CVarnelDlg>();
    if (!window->Create()) return 1;
    ui_testing::PumpUntil([&] { return ui_testing::InspectWindow(window.get()).width > 0; });
    ui_testing::PumpEvents(500);

    std::vector<double> gapWait, gapBlock, timeWait, timeBlock;
    for (int r = 0; r < rounds; ++r) {
        Round waited = Measure(*window, server.url("/body"), true);
        Round blocked = Measure(*window, server.url("/body"), false);
        gapWait.push_back(waited.longestGapMs);
        timeWait.push_back(waited.exchangeMs);
        gapBlock.push_back(blocked.longestGapMs);
        timeBlock.push_back(blocked.exchangeMs);
        std::printf("round %d: busy wait gap %.1f ms (%zu frames), exchange %.0f ms | blocking gap %.1f ms, exchange %.0f ms\n",
                    r + 1, waited.longestGapMs, waited.frames, waited.exchangeMs, blocked.longestGapMs, blocked.exchangeMs);
    }
    std::printf("100 MB body over loopback, %d rounds (ms):\n", rounds);
    Summarise("longest frame gap, busy wait", gapWait);
    Summarise("longest frame gap, blocking", gapBlock);
    Summarise("exchange, busy wait", timeWait);
    Summarise("exchange, blocking", timeBlock);
    window.reset();
    return 0;
}
