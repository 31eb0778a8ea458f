// Where a user waits on the request engine, each beside its reference in the same run. The
// variants of one benchmark take turns round after round (interleaved), each in a child process
// of its own, so that its time, page faults and peak memory are its own; the summary gives the
// median, minimum and maximum over the rounds.
//   body    a 100 MB body from a loopback server: Fetch against a bare loop of recv(511) that
//           keeps nothing, and the exchange with and without its worker thread
//   gets    1000 small GETs from nginx on loopback through Fetch, against one `curl --http1.0`
//           process fetching the same 1000 URLs
// Usage: fetch_bench [body|gets]... [--rounds N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "request/exchange_run.h"
#include "request/exchange_worker.h"
#include "request/request.h"
#include "tests/request/nginx_server.h"
#include "tests/support/loopback_address.h"

namespace {

// 100,000,000 bytes go out in 65,536-byte pieces: 1525 full ones (99,942,400 bytes) and a last one
// of 57,600.
constexpr size_t kBodySize = 100'000'000;
constexpr size_t kPatternSize = 64 * 1024;
constexpr int kSmallGets = 1000;

// Serves every connection the same body: the request head is read, the reply sent whole.
class BodyServer {
public:
    BodyServer() : m_pattern(kPatternSize, '\0')
    {
        // Bytes cycle through 1 to 255, so the body holds no zero byte.
        for (size_t i = 0; i < kPatternSize; ++i) m_pattern[i] = static_cast<char>(1 + i % 255);
        m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Port 0 lets the system pick a free port, which getsockname reads back below.
        sockaddr_in address = testing_support::LoopbackAddress(0);
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listenFd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The serving thread starts last, once the socket listens and m_port is set.
        m_thread = std::thread([this] { serveAll(); });
    }
    ~BodyServer()
    {
        // m_stopping is set before the shutdown, so when accept returns, with an error or a late
        // connection, the loop ends instead of serving again.
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR);
        ::close(m_listenFd);
        m_thread.join();
    }
    BodyServer(const BodyServer&) = delete;
    BodyServer& operator=(const BodyServer&) = delete;

    uint16_t port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/body.bin"; }

private:
    void serveAll()
    {
        for (;;) {
            int fd = ::accept(m_listenFd, nullptr, nullptr);
            if (fd < 0 || m_stopping) {
                // A connection accepted after stopping began is closed unserved.
                if (fd >= 0) ::close(fd);
                return;
            }
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        std::string request;
        char chunk[4096];
        // Reads until the blank line that ends the request head; anything after it is ignored, and
        // a peer that closes first gets no reply.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return;
            request.append(chunk, static_cast<size_t>(got));
        }
        // An HTTP/1.0 reply with Content-Length; serveAll closes the connection after it, so a
        // reader that reads to end of stream sees exactly head plus body.
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(kBodySize) + "\r\n\r\n";
        if (!sendAll(fd, head.data(), head.size())) return;
        for (size_t sent = 0; sent < kBodySize; sent += kPatternSize)
            if (!sendAll(fd, m_pattern.data(), std::min(kPatternSize, kBodySize - sent))) return;
    }

    static bool sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0) {
            // MSG_NOSIGNAL turns a reader that has gone away into a failed send instead of
            // SIGPIPE; a partial send advances and retries with the rest.
            ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    std::string m_pattern;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

struct ChildRun {
    double ms = 0;
    long peakKb = 0;
    long faults = 0;
    // Stays false when fork or wait fails, so such a run counts as failed.
    bool ok = false;
};

// Runs `work` in a child (its exit status is the result) and measures it from fork to reaping.
ChildRun RunInChild(const std::function<int()>& work)
{
    auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    // The child exits through _exit with work's result; only its low 8 bits reach the parent, and
    // 0 means success.
    if (pid == 0) ::_exit(work());
    int status = 0;
    rusage usage{};
    ChildRun run;
    // wait4 returns the child's own resource use; on Linux ru_maxrss is in kilobytes. The time
    // covers fork to reaping.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    run.peakKb = usage.ru_maxrss;
    run.faults = usage.ru_minflt + usage.ru_majflt;
    // A child killed by a signal, or one exiting nonzero, is a failure.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct Variant {
    std::string name;
    std::function<int()> work;
    std::vector<ChildRun> runs;
};

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle: of four values, the third smallest. Empty
    // gives T{}.
    return values.empty() ? T{} : values[values.size() / 2];
}

double MedianMs(const Variant& v)
{
    std::vector<double> ms;
    for (const ChildRun& r : v.runs) ms.push_back(r.ms);
    return Median(ms);
}

// Round after round, every variant once, the order turned each round.
bool RunInterleaved(std::vector<Variant>& variants, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < variants.size(); ++k) {
            // The start index turns with the round: with four variants, round 1 runs 1, 2, 3, 0
            // and round 2 runs 2, 3, 0, 1, so no variant always goes first.
            Variant& v = variants[(k + static_cast<size_t>(round)) % variants.size()];
            ChildRun run = RunInChild(v.work);
            // The first failed run ends every round, and the caller then prints no table.
            if (!run.ok) {
                std::fprintf(stderr, "%s did not bring back what it should\n", v.name.c_str());
                return false;
            }
            v.runs.push_back(run);
        }
    }
    return true;
}

void PrintTable(const std::vector<Variant>& variants)
{
    std::printf("%-34s %10s %10s %10s %12s %10s\n", "variant", "median ms", "min ms", "max ms", "page faults",
                "peak MB");
    for (const Variant& v : variants) {
        std::vector<double> ms;
        std::vector<long> faults, peak;
        for (const ChildRun& r : v.runs) {
            ms.push_back(r.ms);
            faults.push_back(r.faults);
            peak.push_back(r.peakKb);
        }
        // runs is non-empty here, because main keeps rounds at least 1 and the table is printed
        // only after every round has succeeded. Peak is the largest over the rounds, shown in MB
        // from kilobytes.
        std::printf("%-34s %10.1f %10.1f %10.1f %12ld %10.1f\n", v.name.c_str(), Median(ms),
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), Median(faults),
                    *std::max_element(peak.begin(), peak.end()) / 1024.0);
    }
}

int BareReceiveLoop(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = testing_support::LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    const char request[] = "GET /body.bin HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    char area[512];
    size_t total = 0;
    // Reads at most 511 bytes at a time into the 512-byte area and keeps only the count, head
    // bytes included.
    for (ssize_t got; (got = ::recv(fd, area, 511, 0)) > 0;) total += static_cast<size_t>(got);
    ::close(fd);
    // The count includes the head, so a complete reply exceeds kBodySize.
    return total > kBodySize ? 0 : 1;
}

int FetchBody(const std::string& url)
{
    CString postData, head, body;
    Request request;
    request.Fetch(false, url.c_str(), postData, head, body);
    // The body must be exactly kBodySize bytes; anything else makes the child exit 1.
    return static_cast<size_t>(body.GetLength()) == kBodySize ? 0 : 1;
}

// The exchange as Fetch runs it, on the calling thread or on the exchange worker (as Fetch does).
size_t ExchangedBodySize(const std::string& url, bool onWorker)
{
    ExchangeWatch watch;
    ExchangeRun run;
    // run is captured by reference and read once the chosen path returns.
    auto exchange = [&] { run = RunExchange(url.c_str(), nullptr, nullptr, 0, false, &watch); };
    if (onWorker)
        RunBeside(exchange, [] {});
    else
        exchange();
    return run.response.body.size();
}

int ExchangeOnly(const std::string& url, bool onWorker)
{
    return ExchangedBodySize(url, onWorker) == kBodySize ? 0 : 1;
}

void BodyBenchmark(int rounds)
{
    BodyServer server;
    const std::string url = server.url();
    std::vector<Variant> variants = {
        {"bare recv(511), keeping nothing", [&] { return BareReceiveLoop(server.port()); }, {}},
        {"Fetch", [&] { return FetchBody(url); }, {}},
        {"exchange on the calling thread", [&] { return ExchangeOnly(url, false); }, {}},
        {"exchange on a worker thread", [&] { return ExchangeOnly(url, true); }, {}},
    };
    std::printf("\n100 MB body from loopback, %d interleaved rounds\n", rounds);
    if (!RunInterleaved(variants, rounds)) return;
    PrintTable(variants);
    double bare = MedianMs(variants[0]);
    long peakKb = 0;
    // Peak is taken over Fetch's runs only; indices follow the list above, not the rotated order
    // the variants ran in.
    for (const ChildRun& r : variants[1].runs) peakKb = std::max(peakKb, r.peakKb);
    // Peak kilobytes times 1024 over the body size: 117,188 KB gives 120,000,512 / 100,000,000 =
    // 1.20.
    std::printf("Fetch / bare loop: %.2f (goal at most 1.25); Fetch peak / body: %.2f (goal at most 1.2)\n",
                MedianMs(variants[1]) / bare, peakKb * 1024.0 / kBodySize);
    std::printf("exchange with worker / without: %.3f (goal within 5%%)\n",
                MedianMs(variants[3]) / MedianMs(variants[2]));
}

int ManyFetches(const std::vector<std::string>& urls, size_t bodySize)
{
    for (const std::string& url : urls) {
        CString postData, head, body;
        // A new Request for each URL; the first body of the wrong size ends the loop with 1.
        Request request;
        request.Fetch(false, url.c_str(), postData, head, body);
        if (static_cast<size_t>(body.GetLength()) != bodySize) return 1;
    }
    return 0;
}

int ManyExchanges(const std::vector<std::string>& urls, size_t bodySize, bool onWorker)
{
    for (const std::string& url : urls)
        if (ExchangedBodySize(url, onWorker) != bodySize) return 1;
    return 0;
}

int CurlAll(const std::vector<std::string>& urls)
{
    // One curl process takes every URL, each with its own -o /dev/null; -s hides progress and -S
    // still shows errors.
    std::vector<const char*> argv = {"curl", "--http1.0", "-s", "-S"};
    for (const std::string& url : urls) {
        argv.push_back("-o");
        argv.push_back("/dev/null");
        argv.push_back(url.c_str());
    }
    argv.push_back(nullptr);
    ::execv("/usr/bin/curl", const_cast<char* const*>(argv.data()));
    return 127;
}

void GetsBenchmark(int rounds)
{
    request_testing::NginxServer nginx;
    // Without nginx this benchmark is skipped, and main goes on to the next one named.
    if (!nginx.running()) {
        std::fprintf(stderr, "nginx did not start: %s\n", nginx.errorLog().c_str());
        return;
    }
    // 12 + 1000 + 15 = 1027 bytes, the exact body every variant must bring back for each URL.
    const std::string page = "<html><body>" + std::string(1000, 's') + "</body></html>\n";
    std::vector<std::string> urls;
    for (int i = 0; i < kSmallGets; ++i) {
        std::string name = "p" + std::to_string(i) + ".html";
        nginx.serve(name, page);
        urls.push_back(nginx.url("/" + name));
    }
    std::vector<Variant> variants = {
        {"one curl --http1.0 process", [&] { return CurlAll(urls); }, {}},
        {"Fetch", [&] { return ManyFetches(urls, page.size()); }, {}},
        {"exchange on the calling thread", [&] { return ManyExchanges(urls, page.size(), false); }, {}},
        {"exchange on a worker thread", [&] { return ManyExchanges(urls, page.size(), true); }, {}},
    };
    std::printf("\n%d small GETs from nginx on loopback, %d interleaved rounds\n", kSmallGets, rounds);
    if (!RunInterleaved(variants, rounds)) return;
    PrintTable(variants);
    std::printf("Fetch / curl: %.2f (goal at most 0.7)\n", MedianMs(variants[1]) / MedianMs(variants[0]));
    std::printf("exchange with worker / without: %.3f (goal within 5%%)\n",
                MedianMs(variants[3]) / MedianMs(variants[2]));
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    std::vector<std::string> which;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            which.push_back(argv[i]);
    }
    // Naming none runs both, body first.
    if (which.empty()) which = {"body", "gets"};
    for (const std::string& name : which) {
        if (name == "body")
            BodyBenchmark(rounds);
        else if (name == "gets")
            GetsBenchmark(rounds);
        else
            std::fprintf(stderr, "unknown benchmark %s (body, gets)\n", name.c_str());
    }
    // Exits 0 even when a benchmark failed or was unknown; the results are only printed.
    return 0;
}
