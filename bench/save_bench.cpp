// Save and Delete in the real main window over a real command file, with 10,000 commands in
// the list against the same window with an empty list, interleaved round by round so that
// both meet the same disk and the same load. Each round, in each window: Save of a new name
// (the insert path, which looks through the whole list), Save of the last listed name with
// nothing selected (the update path, found at the end of the list), Delete of the new entry.
// Only the handler is timed; the window's pending events are handled between steps. Beside
// each, the store's own statement alone (open, one statement, close) on the same file: the
// table has no index, so updating or deleting by name makes SQLite read the whole table.
// And the look-up Save used to make: every list entry's text read back and compared.
//
// Run: xvfb-run -a build/bench/save_bench [rounds [directory]]
// (default 40 rounds in /tmp, locale zh_CN.GBK). SQLite syncs the file on every write, so on
// a busy disk the sync dominates; a directory on /dev/shm shows what the window itself costs.
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/varnel_dlg.h"
#include "commands/command_store.h"
#include "platform/framework/app.h"
#include "platform/text/codepage.h"
#include "platform/framework/message_box.h"
#include "platform/framework/resources.h"
#include "res/resource.h"

namespace fs = std::filesystem;

namespace {

constexpr int kListed = 10'000;

void PumpPending()
{
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool PumpUntil(const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        if (!gtk_main_iteration_do(FALSE)) usleep(1000);
    }
    return true;
}

std::string ListedName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "指令 %05d", i);
    return name;
}

// A directory with ./httpcmd.db3 holding the table and `rows` commands.
bool MakeStore(const fs::path& dir, int rows)
{
    fs::create_directories(dir);
    std::ifstream schemaFile(TOLMIRA_SCHEMA_FILE);
    std::string sql(std::istreambuf_iterator<char>(schemaFile), {});
    sql += "BEGIN;";
    for (int i = 0; i < rows; ++i)
        sql += "insert into cmd values ('" + ListedName(i) + "', 'http://127.0.0.1:8080/api/v1/items?id=" +
               std::to_string(i) + "', 'a=1&b=" + std::to_string(i) + "', '0');";
    sql += "COMMIT;";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((dir / "httpcmd.db3").c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct ListCase {
    const char* label;
    fs::path dir;
    std::string lastListed;  // in the locale's character set; empty when nothing is listed
    std::unique_ptr<CVarnelDlg> dlg;
    std::map<std::string, std::vector<double>> ms;  // by step
};

void Fill(CVarnelDlg& dlg, const std::string& url, const std::string& postData, const std::string& name)
{
    dlg.GetDlgItem(IDC_EDIT_URL)->SetWindowText(url.c_str());
    dlg.GetDlgItem(IDC_EDIT_POSTDATA)->SetWindowText(postData.c_str());
    dlg.GetDlgItem(IDC_EDIT_NAME)->SetWindowText(name.c_str());
}

template <typename F>
double TimeMs(F&& handler)
{
    auto start = std::chrono::steady_clock::now();
    handler();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Round(ListCase& v, int round)
{
    fs::current_path(v.dir);
    CVarnelDlg& dlg = *v.dlg;
    const std::string newName = LocalText("新指令 ") + std::to_string(round);

    dlg.m_commandList.SetCurSel(-1);
    Fill(dlg, "http://127.0.0.1:8080/new?round=" + std::to_string(round), "n=" + std::to_string(round), newName);
    PumpPending();
    v.ms["Save, new name"].push_back(TimeMs([&] { dlg.OnSave(); }));
    PumpPending();

    const std::string updated = v.lastListed.empty() ? newName : v.lastListed;
    dlg.m_commandList.SetCurSel(-1);
    Fill(dlg, "http://127.0.0.1:8080/upd?round=" + std::to_string(round), "u=" + std::to_string(round), updated);
    PumpPending();
    v.ms["Save, listed name"].push_back(TimeMs([&] { dlg.OnSave(); }));
    PumpPending();

    dlg.m_commandList.SetCurSel(dlg.m_commandList.GetCount() - 1);
    PumpPending();
    v.ms["Delete"].push_back(TimeMs([&] { dlg.OnDelete(); }));
    PumpPending();

    const CString storeName(newName + "-store");
    v.ms["store: insert"].push_back(TimeMs([&] { InsertCommand(storeName, "http://127.0.0.1:8080/s", "s=1"); }));
    // With nothing listed, the row just inserted is the one updated.
    const CString storeUpdated = v.lastListed.empty() ? storeName : CString(v.lastListed);
    v.ms["store: update"].push_back(TimeMs([&] { UpdateCommand(storeUpdated, "http://127.0.0.1:8080/s", "s=2"); }));
    v.ms["store: delete"].push_back(TimeMs([&] { DeleteCommand(storeName); }));

    // How Save used to look for the name: every entry's text read back from the list, which
    // converts it to the locale, and compared.
    v.ms["old scan by text"].push_back(TimeMs([&] {
        CString entry;
        bool found = false;
        for (int i = 0; i < dlg.m_commandList.GetCount() && !found; ++i) {
            dlg.m_commandList.GetText(i, entry);
            found = entry == newName.c_str();
        }
        if (found) std::fprintf(stderr, "the new name is still listed\n");
    }));
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return 1;
    }
    if (!std::setlocale(LC_ALL, "zh_CN.GBK")) std::fprintf(stderr, "zh_CN.GBK is not installed; using the default locale\n");
    AfxSetResourceTable(&TolmiraResources());
    AfxEnableControlContainer();
    int failures = 0;
    SetMessageBoxPresenter([&](CWnd*, const MessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", ConvertCodePage(CP_ACP, CP_UTF8, call.text).c_str());
        ++failures;
        return IDOK;
    });

    std::string pattern = std::string(argc > 2 ? argv[2] : "/tmp") + "/tolmira-save-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a directory in %s\n", argc > 2 ? argv[2] : "/tmp");
        return 1;
    }
    const fs::path top = pattern;
    const fs::path home = fs::current_path();
    ListCase variants[] = {{"empty list", top / "empty", "", nullptr, {}},
                          {"10,000 listed", top / "listed", LocalText(ListedName(kListed - 1)), nullptr, {}}};
    for (ListCase& v : variants) {
        if (!MakeStore(v.dir, &v == &variants[0] ? 0 : kListed)) {
            std::fprintf(stderr, "cannot make the command file in %s\n", v.dir.c_str());
            return 1;
        }
        fs::current_path(v.dir);
        v.dlg = std::make_unique<CVarnelDlg>();
        if (!v.dlg->Create() || !PumpUntil([&] { return !v.dlg->m_skipNextNavigation; })) {
            std::fprintf(stderr, "the window did not come up\n");
            return 1;
        }
        std::printf("%-14s %6d entries listed, in %s\n", v.label, v.dlg->m_commandList.GetCount(), v.dir.c_str());
    }

    for (int round = 0; round < rounds; ++round)
        for (ListCase& v : variants) Round(v, round);

    std::printf("\n%d rounds, handler time in ms\n%-14s %-18s %8s %8s %8s\n", rounds, "list", "step", "median", "min", "max");
    for (ListCase& v : variants)
        for (const auto& [step, ms] : v.ms)
            std::printf("%-14s %-18s %8.3f %8.3f %8.3f\n", v.label, step.c_str(), Median(ms),
                        *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    std::printf("\nratio of medians, 10,000 listed / empty list:\n");
    for (const auto& [step, ms] : variants[1].ms)
        if (step.rfind("old", 0) != 0) std::printf("  %-18s %6.2f\n", step.c_str(), Median(ms) / Median(variants[0].ms[step]));
    std::printf("\nthe handler's median beyond its store statement's median:\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"Save, new name", "store: insert"}, {"Save, listed name", "store: update"}, {"Delete", "store: delete"}};
    for (ListCase& v : variants)
        for (const auto& [handler, statement] : pairs)
            std::printf("  %-14s %-18s %+8.3f\n", v.label, handler, Median(v.ms[handler]) - Median(v.ms[statement]));

    for (ListCase& v : variants) v.dlg.reset();
    PumpPending();
    fs::current_path(home);
    fs::remove_all(top);
    if (failures) std::fprintf(stderr, "%d store operations failed\n", failures);
    return failures ? 1 : 0;
}
