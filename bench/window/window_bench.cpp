// Benchmarks of the main window against a bare GTK + WebKit window, each case beside its
// reference in the same run, interleaved and repeated. Every measured process is started
// fresh (see subjects.h). Needs an X display and a D-Bus session; bench/window/run.sh
// provides both.
//
//   window_bench [startup|memory|post|a11y|all] [--reps N] [--page-mb N] [--trial-env NAME=VALUE]
//                [--program PATH] [--smaps-dir DIR]
// --trial-env weighs an environment setting: memory and a11y add subjects that run with it.
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/window/subjects.h"
#include "tests/support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::HttpReply;
using testing_support::LoopbackServer;

// main fills this from /proc/self/exe, falling back to argv[0]. It is relaunched with --subject to
// start each measured process.
std::string g_self;     // this executable
// main derives it as ../../app/tolmira beside this executable's directory; --program replaces it.
std::string g_program;  // the program itself, for start-up
// BenchPost uses half of this, at least 1, and BenchA11y uses half, at least 3.
int g_reps = 7;
size_t g_pageMegabytes = 1;  // the page of the accessibility case
// NAME=VALUE: a setting to weigh, given to extra subjects that take turns with the others.
std::string g_trialEnv;
// When empty, no smaps copies are written.
std::string g_smapsDir;  // --smaps-dir: keep each measured process's smaps there

// --- figures ------------------------------------------------------------------------------

struct Series {
    std::vector<double> values;
    double median() const
    {
        // Sorts a copy so that values keeps its run order. An even count averages the middle two:
        // {3,1,4,2} sorts to 1,2,3,4, giving (2+3)/2 = 2.5. An empty series gives 0.
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // An empty series yields 0 for min and max, so a case where no run produced a figure prints
    // zeros.
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// With a reference whose median is positive, the row ends in the ratio of the medians. For
// example, 300 against 200 prints 1.50x. With no reference, or a zero median, the ratio is left
// out.
void PrintRow(const std::string& name, const Series& s, const char* unit, const Series* reference)
{
    std::printf("  %-44s median %9.1f %s  min %9.1f  max %9.1f", name.c_str(), s.median(), unit, s.min(), s.max());
    if (reference && reference->median() > 0) std::printf("   %.2fx", s.median() / reference->median());
    std::printf("\n");
    // Flushing shows each row as soon as it is known, even when stdout is a pipe or a file.
    std::fflush(stdout);
}

// --- processes ----------------------------------------------------------------------------

struct Subject {
    // A pid of -1 and a null stream mean no process; Stop resets a Subject to this state.
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Forks and runs args[0] in dir, with the child's stdout sent into a pipe. It returns the pid and
// a FILE over the pipe's read end. execv does not search PATH, so args[0] must be a path. A failed
// pipe ends the whole benchmark.
Subject Start(const std::vector<std::string>& args, const std::string& dir, const std::string& trialEnv = "")
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        // The child becomes leader of its own process group so that Stop can signal the whole
        // group through -pid. The parent makes the same call, so the group exists whichever side
        // runs first.
        setpgid(0, 0);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // _exit with 126 or 127 ends the child without running the parent's exit handlers or
        // flushing stdio buffers inherited from it.
        if (chdir(dir.c_str()) != 0) _exit(126);
        // putenv stores the pointer rather than a copy. trialEnv's buffer stays alive until execv
        // replaces the process image.
        if (!trialEnv.empty()) putenv(const_cast<char*>(trialEnv.c_str()));
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    // The parent closes its write end so that fgets in WaitReady sees end-of-file once no process
    // holds that end any more.
    close(pipeFds[1]);
    return {pid, fdopen(pipeFds[0], "r")};
}

// A KIND ending in "+trial" is that subject with the trial setting.
Subject StartSubject(std::string kind, const std::string& url = "", const std::string& form = "")
{
    // For example, "bare-ours+trial" becomes kind "bare-ours" with g_trialEnv set in its
    // environment. resize also drops anything after "+trial".
    std::string trialEnv;
    if (size_t plus = kind.find("+trial"); plus != std::string::npos) {
        kind.resize(plus);
        trialEnv = g_trialEnv;
    }
    // These arguments match main's subject mode: self --subject KIND [URL [FORM]]. An empty url is
    // omitted, so the subject's own defaults apply.
    std::vector<std::string> args{g_self, "--subject", kind};
    if (!url.empty()) args.push_back(url);
    if (!form.empty()) args.push_back(form);
    return Start(args, "/tmp", trialEnv);
}

// The milliseconds of its "ready" line, or a negative number when it ended without one.
double WaitReady(Subject& subject)
{
    // Lines that are not a ready line are skipped, and a line longer than 255 characters is read
    // in pieces. End-of-file before a ready line gives -1.
    char line[256];
    while (std::fgets(line, sizeof line, subject.out)) {
        double ms = 0;
        if (std::sscanf(line, "ready %lf", &ms) == 1) return ms;
    }
    return -1;
}

std::vector<pid_t> Descendants(pid_t root)
{
    // Builds a map from each pid to its parent pid in one pass over /proc. It then walks
    // breadth-first from root, which is always the first element. Processes that start or end
    // during the scan may be missed.
    std::map<pid_t, pid_t> parentOf;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            // Names such as "self" give 0 from atoi and are skipped.
            pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The command name in parentheses may itself contain spaces or ')', so the last ')' is
            // used. Skipping the ") " that follows leaves the state letter and then the parent
            // pid.
            size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state;
            pid_t parent;
            rest >> state >> parent;
            parentOf[pid] = parent;
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, so an index is used rather than an iterator, which
    // push_back could invalidate. Each pid has a single parent, so none is added twice.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parentOf)
            if (parent == tree[i]) tree.push_back(pid);
    return tree;
}

void Stop(Subject& subject)
{
    // The tree is collected before anything is killed. Once the root dies, its children are
    // reparented and would no longer be found under it. The tree also reaches helpers that left
    // the process group.
    std::vector<pid_t> tree = Descendants(subject.pid);
    for (pid_t pid : tree) kill(pid, SIGKILL);
    // A negative pid signals every process in the group that Start created.
    kill(-subject.pid, SIGKILL);
    waitpid(subject.pid, nullptr, 0);
    if (subject.out) std::fclose(subject.out);
    // Clears pid and stream. The loop below then waits at most 200 × 10 ms, or 2 s, per collected
    // pid, using signal 0 to test whether it still exists.
    subject = {};
    // WebKit's helpers are not our children: let them go before the next measurement starts.
    for (pid_t pid : tree)
        for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) usleep(10000);
}

// A "Key: value kB" field of a /proc file, in MB.
double ProcField(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // The match is a prefix test on "key:", so "Pss" does not match "Pss_Anon". atof skips the
        // spaces and stops at " kB": "VmHWM:  123456 kB" gives about 120.6 MB. A missing file or
        // key gives 0.
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    }
    return 0;
}

// PSS of a subject's processes, MB: all of them, and by process, each also split into its
// anonymous memory and its file-backed and shared-memory mappings.
struct PssFigures {
    // Keys are "all processes", each role, and "role, Anon", "role, File" and "role, Shmem".
    std::map<std::string, double> parts;
};

std::string RoleOf(pid_t pid, pid_t root)
{
    if (pid == root) return "UI process";
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    // comm holds at most 15 characters, so the prefix is compared in that truncated form. Every
    // process that is neither the root nor a recognised WebKit helper falls into one shared role.
    if (name.rfind("WebKitWebProces", 0) == 0) return "web process";
    if (name.rfind("WebKitNetwork", 0) == 0) return "network process";
    return "other processes";
}

PssFigures TreePss(pid_t root)
{
    PssFigures figures;
    for (pid_t pid : Descendants(root)) {
        std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
        std::string role = RoleOf(pid, root);
        // A process whose smaps_rollup cannot be read adds 0. Processes with the same role are
        // summed into one entry.
        double pss = ProcField(rollup, "Pss");
        figures.parts["all processes"] += pss;
        figures.parts[role] += pss;
        // kind + 4 skips "Pss_", giving keys such as "web process, Anon".
        for (const char* kind : {"Pss_Anon", "Pss_File", "Pss_Shmem"})
            figures.parts[role + ", " + (kind + 4)] += ProcField(rollup, kind);
    }
    return figures;
}

// Memory figures settle a while after a page has been shown: WebKit frees on timers.
constexpr useconds_t kSettle = 2000000;

// --- start-up -----------------------------------------------------------------------------

// Milliseconds from the launch of `args` to the mapping of its first real top-level window
// (an input-only window, or a small one, does not count).
double TimeToMapped(Display* display, const std::vector<std::string>& args, const std::string& dir)
{
    Window root = DefaultRootWindow(display);
    // Syncs and drains the queue so that a MapNotify left from an earlier launch cannot be counted
    // for this one.
    XSync(display, False);
    while (XPending(display)) {
        XEvent discard;
        XNextEvent(display, &discard);
    }
    // The clock starts before the fork, so the process launch is part of the time.
    Clock::time_point start = Clock::now();
    Subject subject = Start(args, dir);
    double ms = -1;
    while (ms < 0) {
        // With no event queued, the loop checks whether the child has exited and whether 30 s have
        // passed. Otherwise it waits up to 20 ms for the X connection's socket to become readable.
        if (!XPending(display)) {
            // A subject that died, or one that never maps a window, must not hang the run.
            if (waitpid(subject.pid, nullptr, WNOHANG) == subject.pid) {
                std::printf("  %s ended without a window\n", args[0].c_str());
                // waitpid has already reaped the child, so Stop is skipped for it.
                subject.pid = -1;
                break;
            }
            if (Clock::now() - start > std::chrono::seconds(30)) break;
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(display), &fds);
            timeval tick{0, 20000};
            select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tick);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Only map notifications delivered to the root window count, which means top-level
        // windows. BenchStartup selects SubstructureNotifyMask on the root to receive them.
        if (event.type != MapNotify || event.xmap.event != root) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, event.xmap.window, &attributes)) continue;
        // The window must be at least 300 × 200 and able to draw; a 200 × 100 window, for example,
        // is passed over.
        if (attributes.c_class != InputOutput || attributes.width < 300 || attributes.height < 200) continue;
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    if (subject.pid > 0) Stop(subject);
    return ms;
}

void BenchStartup()
{
    std::printf("launch to window mapped (%d runs, interleaved)\n", g_reps);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("  no X display\n");
        return;
    }
    // Without this mask, the root window receives no MapNotify events for TimeToMapped to read.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    char pattern[] = "/tmp/tolmira-startup-XXXXXX";
    // mkdtemp replaces the Xs in place. The new directory is the working directory of every launch
    // and is removed at the end.
    std::string dir = mkdtemp(pattern);
    Series bare, ours;
    // One launch of each first, unmeasured, so that both start from warm file caches.
    TimeToMapped(display, {g_self, "--subject", "bare"}, dir);
    TimeToMapped(display, {g_program}, dir);
    // The two cases alternate inside each round so that a slow drift on the machine affects both
    // alike.
    for (int i = 0; i < g_reps; ++i) {
        bare.values.push_back(TimeToMapped(display, {g_self, "--subject", "bare"}, dir));
        ours.values.push_back(TimeToMapped(display, {g_program}, dir));
    }
    PrintRow("bare GTK + WebKit window, about:blank", bare, "ms", nullptr);
    PrintRow("the program's main window", ours, "ms", &bare);
    XCloseDisplay(display);
    std::system(("rm -rf " + dir).c_str());
}

// --- memory of all processes --------------------------------------------------------------

std::string PageOfSize(size_t bytes)
{
    std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>1 MB</title></head><body>\n";
    // Rows are appended until the size is reached, and the closing tags come after. The page is
    // therefore slightly larger than the requested number of bytes.
    for (int row = 0; html.size() < bytes; ++row) {
        html += "<p>Row " + std::to_string(row) +
                ": <a href='/row/" + std::to_string(row) + "'>a link</a> and some text to read, <b>bold</b> too.</p>\n";
    }
    return html + "</body></html>\n";
}

// Copies each process's smaps to DIR/KIND-ROLE-N, N counting the runs, for reading mapping by mapping.
void KeepSmaps(pid_t root, const std::string& kind)
{
    // The run counter per name persists across calls. The third "bare-page" copy ends in -2, and a
    // role such as "web process" becomes "web_process" in the file name.
    static std::map<std::string, int> runs;
    int run = runs[kind]++;
    for (pid_t pid : Descendants(root)) {
        std::string role = RoleOf(pid, root);
        std::replace(role.begin(), role.end(), ' ', '_');
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream out(g_smapsDir + "/" + kind + "-" + role + "-" + std::to_string(run));
        out << in.rdbuf();
    }
}

// Starts the subject, waits for its ready line, lets memory settle for 2 s, then measures. A
// subject that ends without a ready line gives empty figures, and PssSeries::add then adds nothing
// for that run.
PssFigures PssAfter(const std::string& kind, const std::string& url)
{
    Subject subject = StartSubject(kind, url);
    PssFigures pss;
    if (WaitReady(subject) >= 0) {
        usleep(kSettle);
        pss = TreePss(subject.pid);
        if (!g_smapsDir.empty()) KeepSmaps(subject.pid, kind + (url.empty() ? "-idle" : "-page"));
    }
    Stop(subject);
    return pss;
}

// One subject's figures over the runs, by part.
struct PssSeries {
    std::map<std::string, Series> parts;
    void add(const PssFigures& figures)
    {
        // A part that is absent in one run simply has fewer values than the others.
        for (const auto& [part, mb] : figures.parts) parts[part].values.push_back(mb);
    }
    // operator[] creates an empty series if no run produced a total, so the printed median is 0.
    const Series& all() { return parts["all processes"]; }
};

// The total is skipped. Each per-process part prints with its ratio to the same part of the
// reference, followed by the reference's own row. Parts found only in the reference are not
// printed. Rows appear in the map's alphabetical order.
void PrintParts(const std::string& title, PssSeries& ours, PssSeries& reference, const std::string& referenceName = "bare")
{
    std::printf("  %s, by process (against %s)\n", title.c_str(),
                referenceName == "bare" ? "the bare window with the program's settings" : referenceName.c_str());
    for (auto& [part, series] : ours.parts) {
        if (part == "all processes") continue;
        auto found = reference.parts.find(part);
        PrintRow("  " + part, series, "MB", found == reference.parts.end() ? nullptr : &found->second);
        if (found != reference.parts.end()) PrintRow("  " + part + " (" + referenceName + ")", found->second, "MB", nullptr);
    }
}

void BenchMemory()
{
    std::printf("PSS of all processes, MB (%d runs, interleaved)\n", g_reps);
    // 1 << 20 bytes, served from a local HTTP server for the whole case.
    LoopbackServer server(HttpReply(PageOfSize(1 << 20)));
    std::string page = server.url("/page.html");
    PssSeries bareIdle, bareOursIdle, bareScriptIdle, oursIdle, barePage, bareOursPage, bareScriptPage, oursPage,
        bareOursTrialPage, oursTrialPage;
    // Each round runs every subject once idle (empty URL) and once on the page. For "ours", idle
    // means the window after start-up.
    for (int i = 0; i < g_reps; ++i) {
        bareIdle.add(PssAfter("bare", ""));
        bareOursIdle.add(PssAfter("bare-ours", ""));
        bareScriptIdle.add(PssAfter("bare-script", ""));
        oursIdle.add(PssAfter("ours", ""));
        barePage.add(PssAfter("bare", page));
        bareOursPage.add(PssAfter("bare-ours", page));
        bareScriptPage.add(PssAfter("bare-script", page));
        oursPage.add(PssAfter("ours", page));
        if (!g_trialEnv.empty()) {
            bareOursTrialPage.add(PssAfter("bare-ours+trial", page));
            oursTrialPage.add(PssAfter("ours+trial", page));
        }
    }
    PrintRow("idle: bare window, WebKit defaults", bareIdle.all(), "MB", nullptr);
    PrintRow("idle: bare window, the program's settings", bareOursIdle.all(), "MB", nullptr);
    // Compared with the bare window that already uses the program's settings, this ratio isolates
    // the cost of the script, and of the program itself.
    PrintRow("idle: bare window, settings and navigation script", bareScriptIdle.all(), "MB", &bareOursIdle.all());
    PrintRow("idle: the program", oursIdle.all(), "MB", &bareOursIdle.all());
    PrintRow("1 MB page: bare window, WebKit defaults", barePage.all(), "MB", nullptr);
    PrintRow("1 MB page: bare window, the program's settings", bareOursPage.all(), "MB", nullptr);
    PrintRow("1 MB page: bare window, settings and navigation script", bareScriptPage.all(), "MB", &bareOursPage.all());
    PrintRow("1 MB page: the program after Run", oursPage.all(), "MB", &bareOursPage.all());
    PrintRow("1 MB page: the program against the bare window with the script", oursPage.all(), "MB",
             &bareScriptPage.all());
    PrintParts("idle", oursIdle, bareOursIdle);
    PrintParts("1 MB page", oursPage, bareOursPage);
    PrintParts("1 MB page, the script's share", bareScriptPage, bareOursPage);
    if (!g_trialEnv.empty()) {
        PrintRow("1 MB page: bare window, settings and " + g_trialEnv, bareOursTrialPage.all(), "MB", &bareOursPage.all());
        PrintRow("1 MB page: the program with " + g_trialEnv, oursTrialPage.all(), "MB", &oursPage.all());
        PrintParts("1 MB page, the program with " + g_trialEnv, oursTrialPage, oursPage, "without");
    }
}

// --- the UI process with a large POST body shown ------------------------------------------

void BenchPost()
{
    // 200 << 20 is 209715200 bytes.
    constexpr size_t kBody = 200u << 20;
    std::printf("UI process with a 200 MB POST body shown (%d runs)\n", std::max(1, g_reps / 2));
    std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ &amp; <i>it</i> ok\n";
    std::string body;
    body.reserve(kBody + line.size());
    while (body.size() < kBody) body += line;
    body.resize(kBody);
    // The local string is emptied and its capacity released once the reply has been built from it.
    LoopbackServer server(HttpReply(body, "text/plain"));
    body.clear();
    body.shrink_to_fit();
    Series peak, held, seconds;
    // Half the repetitions, at least one: 7 gives 3.
    for (int i = 0; i < std::max(1, g_reps / 2); ++i) {
        // The form "a=1" makes the subject run a POST, which reports ready once the body has been
        // written into the page.
        Subject subject = StartSubject("ours", server.url("/post"), "a=1");
        double ms = WaitReady(subject);
        if (ms >= 0) {
            std::string status = "/proc/" + std::to_string(subject.pid) + "/status";
            // VmHWM, the peak resident size, is read as soon as ready arrives; VmRSS is read after
            // the settle. Both cover the UI process alone, not WebKit's helpers.
            peak.values.push_back(ProcField(status, "VmHWM"));
            seconds.values.push_back(ms / 1000);
            usleep(kSettle);
            held.values.push_back(ProcField(status, "VmRSS"));
        }
        Stop(subject);
    }
    Series bodySize;
    // The body size is a one-value Series so that the memory rows show their ratio to it; a 600 MB
    // peak, for example, prints 3.00x.
    bodySize.values.push_back(kBody / 1048576.0);
    PrintRow("the body", bodySize, "MB", nullptr);
    PrintRow("UI process peak (VmHWM)", peak, "MB", &bodySize);
    PrintRow("UI process afterwards (VmRSS)", held, "MB", &bodySize);
    PrintRow("Run to body written", seconds, "s", nullptr);
}

// --- Run with an accessibility client listening -------------------------------------------

Subject StartListener()
{
    Subject listener = StartSubject("listener");
    char line[64];
    // The listener prints "listening" after registering, so reading its first line ensures it
    // listens before the timed runs. If the read fails, a note is printed and the listener is
    // still returned.
    if (!std::fgets(line, sizeof line, listener.out)) std::printf("  the accessibility client did not start\n");
    return listener;
}

double RunSeconds(const std::string& kind, const std::string& url)
{
    // A subject with no ready line gives -1 ms, which becomes -0.001 s.
    Subject subject = StartSubject(kind, url);
    double ms = WaitReady(subject);
    Stop(subject);
    return ms / 1000;
}

void BenchA11y()
{
    // At least three rounds: 7 gives 3, 10 gives 5.
    int reps = std::max(3, g_reps / 2);
    std::printf("Run on a %zu MB page, seconds, with and without an accessibility client (%d runs, interleaved)\n",
                g_pageMegabytes, reps);
    LoopbackServer server(HttpReply(PageOfSize(g_pageMegabytes << 20)));
    std::string page = server.url("/page.html");
    Series bareQuiet, bareHeard, oursQuiet, oursHeard, oursTrialQuiet;
    // Each round runs the quiet cases first, then starts a listener, runs the heard cases and
    // stops it. The trial subject runs only without a client.
    for (int i = 0; i < reps; ++i) {
        bareQuiet.values.push_back(RunSeconds("bare-ours", page));
        oursQuiet.values.push_back(RunSeconds("ours", page));
        if (!g_trialEnv.empty()) oursTrialQuiet.values.push_back(RunSeconds("ours+trial", page));
        Subject listener = StartListener();
        bareHeard.values.push_back(RunSeconds("bare-ours", page));
        oursHeard.values.push_back(RunSeconds("ours", page));
        Stop(listener);
    }
    PrintRow("bare window loads it, no client", bareQuiet, "s", nullptr);
    PrintRow("bare window loads it, client listening", bareHeard, "s", &bareQuiet);
    PrintRow("the program's Run, no client", oursQuiet, "s", nullptr);
    PrintRow("the program's Run, client listening", oursHeard, "s", &oursQuiet);
    if (!g_trialEnv.empty()) PrintRow("the program's Run with " + g_trialEnv + ", no client", oursTrialQuiet, "s", &oursQuiet);
}

}  // namespace

// Defined in a11y_listener.cpp and reached through "--subject listener".
int RunListener();

int main(int argc, char** argv)
{
    char self[4096];
    // readlink does not add a terminating NUL, so the returned length builds the string. Passing
    // one byte less than the buffer leaves room for it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = length > 0 ? std::string(self, static_cast<size_t>(length)) : argv[0];
    // In subject mode, argv is shifted so that RunSubject sees KIND first.
    if (argc > 1 && std::strcmp(argv[1], "--subject") == 0) {
        if (argc > 2 && std::strcmp(argv[2], "listener") == 0) return RunListener();
        return RunSubject(argc - 2, argv + 2);
    }
    std::string which = "all";
    // rfind('/') + 1 keeps the trailing slash. If no slash is found, npos + 1 wraps to 0 and the
    // prefix is empty.
    g_program = g_self.substr(0, g_self.rfind('/') + 1) + "../../app/tolmira";
    // Any other argument becomes the case to run, and the last one wins. A name that matches no
    // case runs nothing.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--reps" && i + 1 < argc) g_reps = std::atoi(argv[++i]);
        else if (arg == "--trial-env" && i + 1 < argc) g_trialEnv = argv[++i];
        else if (arg == "--smaps-dir" && i + 1 < argc) g_smapsDir = argv[++i];
        else if (arg == "--page-mb" && i + 1 < argc) g_pageMegabytes = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && i + 1 < argc) {
            // The path is made absolute because every launch runs in a temporary working
            // directory. realpath allocates its result, so it is freed after the copy.
            char* absolute = realpath(argv[++i], nullptr);
            g_program = absolute ? absolute : argv[i];
            std::free(absolute);
        }
        else which = arg;
    }
    // With SIGPIPE ignored, a write into a closed pipe or socket returns an error instead of
    // ending the benchmark.
    signal(SIGPIPE, SIG_IGN);
    if (which == "startup" || which == "all") BenchStartup();
    if (which == "memory" || which == "all") BenchMemory();
    if (which == "post" || which == "all") BenchPost();
    if (which == "a11y" || which == "all") BenchA11y();
    return 0;
}
