// The bounded waits of an exchange, its cancel, and what a response cut short tells the window.
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "request/request.h"
#include "tests/request/raw_peer.h"
#include "tests/request/request_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_locale.h"

using namespace request_testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing_support::LoopbackServer;
using testing_support::Reply;
using testing_support::ScopedLocale;

namespace {

// Copies the program's default limits and replaces only the receive (idle) and send timeouts. A
// test that shortens only the idle wait still sends under kSendStallLimit.
ExchangeLimits Shortened(milliseconds idle, milliseconds send = kSendStallLimit)
{
    ExchangeLimits limits = kDefaultExchangeLimits;
    limits.receiveTimeout = idle;
    limits.sendTimeout = send;
    return limits;
}

// The text a failure box should carry: the fixed first line, a newline, then the reason. LocalText
// converts it to the locale the test set, so it compares byte for byte with what the fetch
// produced.
std::string FailureText(const std::string& reasonUtf8) { return LocalText("获取失败\n" + reasonUtf8); }

// A failed fetch must give exactly one box and leave head and body holding the fixtures'
// placeholders. If the box count is wrong, ASSERT returns from this helper only, so the caller's
// own checks after it still run.
void ExpectFailure(const FetchResult& got, const std::string& reasonUtf8, const std::string& what)
{
    ASSERT_EQ(got.boxes.size(), 1u) << what;
    EXPECT_EQ(got.boxes[0].text, FailureText(reasonUtf8)) << what;
    EXPECT_EQ(got.head, "untouched head") << what;
    EXPECT_EQ(got.body, "untouched body") << what;
}

// A peer that answers with `bytes` and then says nothing more, holding the connection open.
RawPeer SilentAfter(const std::string& bytes)
{
    // `bytes` is captured by value because the peer's thread outlives this call. With an empty
    // string the peer sends nothing. HoldUntilClosed then keeps the socket open, so the client
    // meets silence rather than an end of stream.
    return RawPeer([bytes](int fd, RawPeer& peer) {
        ReadRequestHead(fd);
        SendEvery(fd, bytes);
        peer.HoldUntilClosed(fd);
    });
}

}  // namespace

TEST(ExchangeWaitsTest, OneIdleLimitCoversHeadAndBody)
{
    ScopedLocale locale("zh_CN.UTF-8");
    const milliseconds idle(400);
    // Every exchange in this test runs under the 400 ms idle limit.
    ScopedLimits shorter(Shortened(idle));
    struct Case {
        const char* what;
        std::string sent;
        bool fails;
        std::string head, body;
    };
    // Only the case that receives nothing fails; any bytes at all turn the timeout into a notice
    // on a partial response. Bytes up to and including the blank line go to the head. Without a
    // blank line everything received is head, as in the second case.
    const Case cases[] = {
        {"nothing at all", "", true, "", ""},
        {"part of the head", "HTTP/1.0 200 OK\r\nX-Half: ", false, "HTTP/1.0 200 OK\r\nX-Half: ", ""},
        {"head and part of the body", "HTTP/1.0 200 OK\r\n\r\nfirst half", false, "HTTP/1.0 200 OK\r\n\r\n", "first half"},
    };
    for (const Case& c : cases) {
        RawPeer peer = SilentAfter(c.sent);
        OutcomeRecorder outcome;
        auto started = Clock::now();
        FetchResult got = Get(peer.url());
        auto waited = Clock::now() - started;
        // One limit, not one for the head and another for the body.
        EXPECT_GE(waited, idle) << c.what;
        // With idle at 400 ms, the wait must fall in [400 ms, 800 ms). That leaves room for
        // scheduling but not for a second full idle wait.
        EXPECT_LT(waited, 2 * idle) << c.what;
        if (c.fails) {
            // The reason gives the limit in seconds: 400 ms appears as "0.4".
            ExpectFailure(got, "0.4 秒内没有收到任何数据", c.what);
            EXPECT_TRUE(outcome.last().failed);
            // A failure carries no notice, so the partial-response checks below do not apply.
            continue;
        }
        EXPECT_TRUE(got.boxes.empty()) << c.what;
        EXPECT_EQ(got.head, c.head) << c.what;
        EXPECT_EQ(got.body, c.body) << c.what;
        EXPECT_FALSE(outcome.last().failed) << c.what;
        // Same 0.4 s figure, this time phrased as "no more data" because some bytes had already
        // arrived.
        EXPECT_EQ(outcome.last().notice, LocalText("响应可能不完整：0.4 秒内没有再收到数据")) << c.what;
    }
}

TEST(ExchangeWaitsTest, PostToAPeerThatStopsReadingFailsAtTheSendLimit)
{
    ScopedLocale locale("zh_CN.UTF-8");
    // The idle limit stays at kIdleLimit; only the send limit is cut to 400 ms, so a stall can end
    // the exchange only through the send side.
    ScopedLimits shorter(Shortened(kIdleLimit, milliseconds(400)));
    RawPeer peer([](int fd, RawPeer& self) {
        // Takes the head, then nothing more: the client's buffers fill and stay full.
        ReadRequestHead(fd);
        while (!self.stopping()) std::this_thread::sleep_for(milliseconds(10));
    });
    // 64 MiB is far more than the socket buffers on both ends can hold once the peer stops
    // reading.
    const std::string formData(64u << 20, 'f');
    OutcomeRecorder outcome;
    auto started = Clock::now();
    FetchResult got = Post(peer.url(), formData);
    // Well under 10 s shows the stall ended the exchange rather than the upload finishing.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    ASSERT_EQ(got.boxes.size(), 1u);
    // Only the prefix is compared, because the rest holds byte counts that depend on buffer sizes.
    const std::string prefix = FailureText("发送停滞：0.4 秒内没有发出任何数据（已发出 ");
    EXPECT_EQ(got.boxes[0].text.substr(0, prefix.size()), prefix) << got.boxes[0].text;
    EXPECT_TRUE(got.sent == formData) << "the sending box keeps the form data";
    // Some bytes went into the buffers before the stall, and not all of them: 0 < bytesSent < 64
    // MiB.
    EXPECT_GT(outcome.last().bytesSent, 0u);
    EXPECT_LT(outcome.last().bytesSent, formData.size());
    // The count in the box, written as "N / ", must be the same number the outcome recorded.
    EXPECT_NE(got.boxes[0].text.find(std::to_string(outcome.last().bytesSent) + " / "), std::string::npos);
}

namespace {
// Counts SIGUSR1 deliveries across all threads; it is read only after the signalling thread has
// joined.
std::atomic<int> g_signalsTaken{0};
void CountSignal(int) { g_signalsTaken.fetch_add(1, std::memory_order_relaxed); }

// Signals every thread of the process but the caller, as a burst of timers or a debugger would.
void SignalAllOtherThreads(int signal)
{
    // Lists this process's threads. If /proc is not available nothing is signalled, and the later
    // signal count check fails.
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    while (dirent* entry = ::readdir(tasks)) {
        // The "." and ".." entries convert to 0 and are skipped by the tid > 0 test.
        pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        // tgkill targets one thread of this process instead of letting the kernel pick a receiver.
        if (tid > 0 && tid != self) ::syscall(SYS_tgkill, ::getpid(), tid, signal);
    }
    ::closedir(tasks);
}
}  // namespace

TEST(ExchangeWaitsTest, SendsInterruptedBySignalsStillDeliverEveryByte)
{
    // The handler applies process-wide; the previous one is saved so it can be put back once the
    // signaller has stopped.
    struct sigaction action{};
    action.sa_handler = CountSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    std::string formData(24u << 20, '\0');
    // A letter pattern that is not periodic over short spans: i=0 gives 'a', i=1 gives 'h', and
    // i/4093 shifts the sequence every 4093 bytes. A dropped or repeated chunk therefore misaligns
    // the bytes and fails the comparison.
    for (size_t i = 0; i < formData.size(); ++i) formData[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    std::string arrived;
    // A slow reader: small receives with pauses, so that the sender meets a full buffer often.
    RawPeer peer([&arrived](int fd, RawPeer&) {
        char chunk[16 * 1024];
        for (;;) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            // The peer's thread is among those signalled, so an interrupted receive is retried
            // rather than taken as the end.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            arrived.append(chunk, static_cast<size_t>(got));
            // Stops once testing_support::RequestIsComplete accepts what has arrived.
            if (testing_support::RequestIsComplete(arrived)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Replies, then shuts the write side so the client sees the body end after "done".
        SendEvery(fd, "HTTP/1.0 200 OK\r\n\r\ndone");
        ::shutdown(fd, SHUT_WR);
    });
    std::atomic<bool> sending{true};
    g_signalsTaken = 0;
    std::thread signaller([&] {
        sigset_t mine;
        sigemptyset(&mine);
        sigaddset(&mine, SIGUSR1);
        // The signaller blocks SIGUSR1 for itself as well as skipping its own tid when signalling.
        pthread_sigmask(SIG_BLOCK, &mine, nullptr);
        // Keeps signalling every 300 µs until the POST returns.
        while (sending) {
            SignalAllOtherThreads(SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    FetchResult got = Post(peer.url(), formData);
    sending = false;
    // The join comes before the handler is restored. A signal arriving under the previous
    // disposition could otherwise end the process.
    signaller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    // gtest evaluates the streamed message only on failure, so boxes[0] is read only when a box
    // exists.
    EXPECT_TRUE(got.boxes.empty()) << got.boxes[0].text;
    EXPECT_GT(g_signalsTaken.load(), 10) << "the sender was hardly interrupted";
    const std::string head = ExpectedHead("POST / HTTP/1.0", "127.0.0.1",
                                          "Content-Length: " + std::to_string(formData.size()) + "\r\n", kFormType);
    // On success `sent` holds the whole request, head then form data, and the peer must have
    // received exactly that.
    ASSERT_EQ(arrived.size(), head.size() + formData.size());
    EXPECT_TRUE(arrived == head + formData);
    EXPECT_TRUE(got.sent == head + formData);
    EXPECT_EQ(got.body, "done");
}

TEST(ExchangeWaitsTest, PeerThatResetsDuringALargePostMakesAFailure)
{
    ScopedLocale locale("zh_CN.UTF-8");
    struct Case {
        size_t formBytes;
        size_t readFirst;  // what the peer takes before it resets
        int rounds;        // a reset at once races the request lines; more rounds, more sends hit it
    };
    // Case one is 1 MiB reset at once, repeated 20 times; case two is 32 MiB reset after the peer
    // reads 256 KiB, once.
    const Case cases[] = {{1u << 20, 0, 20}, {32u << 20, 256u << 10, 1}};
    for (const Case& c : cases) {
        const std::string formData(c.formBytes, 'x');
        Reply reset;
        // Abort mode skips reading the whole request and takes only readFirstBytes before
        // resetting.
        reset.mode = Reply::Mode::Abort;
        reset.readRequestFirst = false;
        reset.readFirstBytes = c.readFirst;
        LoopbackServer server(reset);
        for (int round = 0; round < c.rounds; ++round) {
            FetchResult got = Post(server.url("/upload"), formData);
            ASSERT_EQ(got.boxes.size(), 1u) << "reset after " << c.readFirst;
            // The reset shows while sending, or, when all went into the buffers first, as the answer.
            const std::string& text = got.boxes[0].text;
            // rfind(prefix, 0) == 0 is a starts-with test. Either wording is accepted because the
            // error seen depends on timing.
            bool sendFailed = text.rfind(FailureText("发送失败：连接被对方重置（已发出 "), 0) == 0 ||
                              text.rfind(FailureText("发送失败：连接已被对方关闭（已发出 "), 0) == 0;
            // When every byte fit into the buffers before the reset, the reset surfaces while
            // waiting for the reply.
            bool nothingBack = text == FailureText("没有收到任何数据：连接被对方重置");
            EXPECT_TRUE(sendFailed || nothingBack) << text;
            EXPECT_TRUE(got.sent == formData) << "the sending box keeps the form data";
            EXPECT_EQ(got.head, "untouched head");
        }
    }
}

namespace {
// A waiter as the window installs one: here it cancels after a while and notes how long the
// worker took to finish after that.
std::atomic<int64_t> g_cancelToFinishedUs{-1};
// Sleeps 150 ms, sets cancel, then polls `finished` every 200 µs. It records in µs how long the
// worker took to finish after the cancel.
void CancellingWaiter(ExchangeWatch& watch)
{
    std::this_thread::sleep_for(milliseconds(150));
    watch.cancel = true;
    auto cancelled = Clock::now();
    while (!watch.finished) std::this_thread::sleep_for(std::chrono::microseconds(200));
    g_cancelToFinishedUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - cancelled).count();
}

// Installs a waiter and puts the previous one back on destruction, so later tests do not get
// cancelled after 150 ms.
class ScopedWaiter {
public:
    explicit ScopedWaiter(ExchangeWaiter waiter) : m_previous(SetExchangeWaiter(waiter)) {}
    ~ScopedWaiter() { SetExchangeWaiter(m_previous); }

private:
    ExchangeWaiter m_previous;
};

}  // namespace

TEST(ExchangeWaitsTest, CancelEndsTheExchangeAtEveryStage)
{
    ScopedLocale locale("zh_CN.UTF-8");
    ScopedWaiter waiter(CancellingWaiter);
    // The program's own limits: only the cancel can end these exchanges this soon.
    ScopedLimits defaults(kDefaultExchangeLimits);
    // Its accept queue is full, so the connect neither completes nor is refused.
    SilentListener neverAccepted;
    RawPeer notReading([](int fd, RawPeer& self) {
        ReadRequestHead(fd);
        while (!self.stopping()) std::this_thread::sleep_for(milliseconds(10));
    });
    // SilentAfter("") accepts and reads the request but never answers.
    RawPeer neverAnswering = SilentAfter("");
    RawPeer halfAnswering = SilentAfter("HTTP/1.0 200 OK\r\n\r\npart");
    struct Case {
        const char* what;
        std::string url;
        bool post;
    };
    const Case cases[] = {
        {"while connecting", "http://127.0.0.1:" + std::to_string(neverAccepted.port) + "/", false},
        {"while sending", notReading.url(), true},
        {"while waiting for the answer", neverAnswering.url(), false},
        {"after part of the answer", halfAnswering.url(), false},
    };
    for (const Case& c : cases) {
        // Reset to -1 so a figure left by the previous case cannot pass; -1 also fails if the
        // waiter never ran.
        g_cancelToFinishedUs = -1;
        // 64 MiB cannot finish sending before the 150 ms cancel.
        FetchResult got = c.post ? Post(c.url, std::string(64u << 20, 'p')) : Get(c.url);
        if (c.post) {
            ASSERT_EQ(got.boxes.size(), 1u) << c.what;
            EXPECT_EQ(got.boxes[0].text, FailureText("已取消：用户取消了请求")) << c.what;
        } else {
            ExpectFailure(got, "已取消：用户取消了请求", c.what);
        }
        // Far below any limit in force; the goal of 100 ms is shown by the figure printed.
        EXPECT_GE(g_cancelToFinishedUs.load(), 0) << c.what;
        // 2'000'000 µs is 2 s.
        EXPECT_LT(g_cancelToFinishedUs.load(), 2'000'000) << c.what;
        std::printf("cancel %s: finished %.1f ms after the cancel\n", c.what, g_cancelToFinishedUs.load() / 1000.0);
    }
}

TEST(ExchangeWaitsTest, ResponseCutShortIsShownWithANotice)
{
    ScopedLocale locale("zh_CN.UTF-8");
    struct Case {
        const char* what;
        std::function<void(int fd, RawPeer&)> serve;
        size_t cap;
        std::string head, body, notice;
    };
    // A 9000-byte body with a matching Content-Length.
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 9000\r\n\r\n" + std::string(9000, 'b');
    // For the cap case the head runs to index 37 + 4, i.e. 41 bytes. The cap of 100 covers head
    // and body together, leaving 59 'b's of body. A close with no bytes is also a notice here, not
    // a failure.
    const Case cases[] = {
        {"cap", [&](int fd, RawPeer&) { ReadRequestHead(fd); SendEvery(fd, reply); }, 100,
         reply.substr(0, reply.find("\r\n\r\n") + 4), std::string(100 - (reply.find("\r\n\r\n") + 4), 'b'),
         "响应可能不完整：已达到 100 字节 的上限"},
        {"reset after some bytes",
         [](int fd, RawPeer&) {
             ReadRequestHead(fd);
             SendEvery(fd, "HTTP/1.0 200 OK\r\n\r\nhalf");
             std::this_thread::sleep_for(milliseconds(100));  // let the bytes be read before the reset
             // Linger on with timeout 0 makes the close that RawPeer does after `serve` returns
             // send a reset instead of an orderly end.
             linger reset{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         },
         kResponseCap, "HTTP/1.0 200 OK\r\n\r\n", "half", "响应可能不完整：连接被对方重置"},
        {"closed without a word", [](int fd, RawPeer&) { ReadRequestHead(fd); }, kResponseCap, "", "",
         "服务器没有发送任何数据就关闭了连接"},
        {"whole", [&](int fd, RawPeer&) { ReadRequestHead(fd); SendEvery(fd, reply); }, kResponseCap,
         reply.substr(0, reply.find("\r\n\r\n") + 4), std::string(9000, 'b'), ""},
    };
    for (const Case& c : cases) {
        ExchangeLimits limits = kDefaultExchangeLimits;
        limits.responseBytes = c.cap;
        ScopedLimits shorter(limits);
        RawPeer peer(c.serve);
        OutcomeRecorder outcome;
        FetchResult got = Get(peer.url());
        EXPECT_TRUE(got.boxes.empty()) << c.what;
        EXPECT_EQ(got.head, c.head) << c.what;
        EXPECT_EQ(got.body, c.body) << c.what;
        // Exactly one outcome is recorded per fetch.
        ASSERT_EQ(outcome.count(), 1) << c.what;
        EXPECT_EQ(outcome.last().notice, LocalText(c.notice)) << c.what;
        EXPECT_FALSE(outcome.last().failed) << c.what;
        // No status line is recorded when no head arrived.
        EXPECT_EQ(outcome.last().statusLine, c.head.empty() ? "" : "HTTP/1.0 200 OK") << c.what;
        EXPECT_EQ(outcome.last().bodyBytes, c.body.size()) << c.what;
        // Counts head and body: 41 + 59 = 100 in the cap case, equal to the cap.
        EXPECT_EQ(outcome.last().bytesReceived, c.head.size() + c.body.size()) << c.what;
        EXPECT_EQ(outcome.last().bytesSent, got.sent.size()) << c.what;
    }
}
