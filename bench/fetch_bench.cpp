// Wall time and peak memory of Fetch bringing back a 100 MB body from a loopback server, beside
// two references measured in the same run: a bare loop that receives the same body in recv
// calls of at most 511 bytes and throws it away, and curl saving it to a file; a third loop that
// keeps the body in one string shows what merely holding it in memory costs on this machine. Each variant
// runs in a child process of its own so that its peak resident size can be read on its own.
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
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "request/request.h"
#include "tests/support/loopback_address.h"

namespace {

constexpr size_t kBodySize = 100'000'000;
constexpr size_t kPatternSize = 64 * 1024;

// Serves every connection the same body: the request head is read, the reply sent whole.
class BodyServer {
public:
    BodyServer() : m_pattern(kPatternSize, '\0')
    {
        for (size_t i = 0; i < kPatternSize; ++i) m_pattern[i] = static_cast<char>(1 + i % 255);
        m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address = testing_support::LoopbackAddress(0);
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listenFd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serveAll(); });
    }
    ~BodyServer()
    {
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
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return;
            request.append(chunk, static_cast<size_t>(got));
        }
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(kBodySize) + "\r\n\r\n";
        if (!sendAll(fd, head.data(), head.size())) return;
        for (size_t sent = 0; sent < kBodySize; sent += kPatternSize)
            if (!sendAll(fd, m_pattern.data(), std::min(kPatternSize, kBodySize - sent))) return;
    }

    static bool sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0) {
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

BodyServer& Server()
{
    static BodyServer server;
    return server;
}

struct ChildRun {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs `work` in a child (its exit status is the result) and measures it from fork to reaping.
ChildRun RunInChild(const std::function<int()>& work)
{
    auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    int status = 0;
    rusage usage{};
    ChildRun run;
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

int FetchBody()
{
    CString postData, head, body;
    Request request;
    request.Fetch(false, Server().url().c_str(), postData, head, body);
    return static_cast<size_t>(body.GetLength()) == kBodySize ? 0 : 1;
}

// Connects and asks for the body; -1 when the server cannot be reached.
int OpenBodyConnection()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Server().port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const char request[] = "GET /body.bin HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    return fd;
}

int BareReceiveLoop()
{
    int fd = OpenBodyConnection();
    if (fd < 0) return 1;
    char area[512];
    size_t total = 0;
    for (ssize_t got; (got = ::recv(fd, area, 511, 0)) > 0;) total += static_cast<size_t>(got);
    ::close(fd);
    return total > kBodySize ? 0 : 1;
}

// The same loop keeping every byte in one growing string: what holding the body costs.
int BareCollectingLoop()
{
    int fd = OpenBodyConnection();
    if (fd < 0) return 1;
    char area[512];
    std::string all;
    for (ssize_t got; (got = ::recv(fd, area, 511, 0)) > 0;) all.append(area, static_cast<size_t>(got));
    ::close(fd);
    benchmark::DoNotOptimize(all.data());
    return all.size() > kBodySize ? 0 : 1;
}

int Curl(const std::string& file)
{
    std::string url = Server().url();
    ::execl("/usr/bin/curl", "curl", "--http1.0", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
    return 127;
}

struct Summary {
    std::vector<double> seconds;
    long peakKb = 0;
};
std::map<std::string, Summary>& Summaries()
{
    static std::map<std::string, Summary> summaries;
    return summaries;
}

void Measure(benchmark::State& state, const std::string& name, const std::function<int()>& work)
{
    Summary& summary = Summaries()[name];
    for (auto _ : state) {
        ChildRun run = RunInChild(work);
        if (!run.ok) {
            state.SkipWithError("the variant did not bring back the whole body");
            return;
        }
        state.SetIterationTime(run.seconds);
        summary.seconds.push_back(run.seconds);
        summary.peakKb = std::max(summary.peakKb, run.peakKb);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
    state.counters["peak_MB"] = static_cast<double>(summary.peakKb) / 1024.0;
}

void BM_Fetch(benchmark::State& state) { Measure(state, "Fetch", FetchBody); }
void BM_BareRecv511(benchmark::State& state) { Measure(state, "bare recv(511)", BareReceiveLoop); }
void BM_BareCollect511(benchmark::State& state) { Measure(state, "bare, collecting", BareCollectingLoop); }
void BM_Curl(benchmark::State& state)
{
    char path[] = "/tmp/tolmira-curl-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    Measure(state, "curl --http1.0", [&] { return Curl(path); });
    ::unlink(path);
}

BENCHMARK(BM_BareRecv511)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCollect511)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Fetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Curl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void PrintSummary()
{
    auto& all = Summaries();
    std::printf("\n%-16s %12s %12s %14s\n", "variant", "median ms", "peak MB", "peak / body");
    for (const auto& [name, summary] : all)
        std::printf("%-16s %12.1f %12.1f %14.2f\n", name.c_str(), Median(summary.seconds) * 1000,
                    summary.peakKb / 1024.0, summary.peakKb * 1024.0 / kBodySize);
    auto time = [&](const char* name) { return all.count(name) ? Median(all[name].seconds) : 0.0; };
    if (time("bare recv(511)") > 0 && time("Fetch") > 0)
        std::printf("Fetch / bare recv(511) time: %.2f (goal at most 1.25)\n", time("Fetch") / time("bare recv(511)"));
    if (time("bare, collecting") > 0 && time("Fetch") > 0)
        std::printf("Fetch / bare collecting time: %.2f\n", time("Fetch") / time("bare, collecting"));
    if (time("curl --http1.0") > 0 && time("Fetch") > 0)
        std::printf("Fetch / curl time: %.2f\n", time("Fetch") / time("curl --http1.0"));
    if (all.count("Fetch"))
        std::printf("Fetch peak memory / body: %.2f (goal under 3)\n", all["Fetch"].peakKb * 1024.0 / kBodySize);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Server();  // listening before any child needs it
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
