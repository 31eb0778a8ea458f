#pragma once
// The real main window over a real ./httpcmd.db3 in the test's own directory: rows are put in
// and read back with SQLite directly, around the program's store, and the catalogue is driven
// through real clicks.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/codepage.h"
#include "tests/app/main_window_fixture.h"
#include "tests/commands/store_directory.h"

using testing_support::RawRows;

// What the URL, form-data and name boxes show.
struct Boxes {
    std::string url, postData, name;
    bool operator==(const Boxes&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Boxes& boxes)
{
    return out << "{url \"" << boxes.url << "\", form \"" << boxes.postData << "\", name \"" << boxes.name << "\"}";
}

// A command's URL and form data, as plain strings so that a failed check prints them.
using Request = std::pair<std::string, std::string>;
using Commands = std::map<std::string, Request>;

class CatalogueTest : public MainWindowTest {
protected:
    // One row as it stands in the file: the name in UTF-8, URL and form data as given.
    struct StoredRow {
        std::string name, url, postData, type = "0";
    };

    // The window once its start-up navigation has been captured: that capture fills the URL
    // and form-data boxes, and it can arrive after Create() has returned.
    void OpenWindow()
    {
        MainWindowTest::OpenWindow();
        ASSERT_TRUE(ui_testing::PumpUntil([&] { return !dlg->m_skipNextNavigation; }));
    }

    // Creates the table from the schema file and puts the rows in, in this order.
    static void SeedStore(const std::vector<StoredRow>& rows)
    {
        ASSERT_TRUE(testing_support::ProvideTable());
        for (const StoredRow& row : rows) {
            ASSERT_TRUE(testing_support::ExecSql("insert into cmd values (" + Quoted(row.name) + "," + Quoted(row.url) + "," +
                                                 Quoted(row.postData) + "," + Quoted(row.type) + ")"));
        }
    }

    // Every row of the file in its own order: name, URL, form data, type.
    static RawRows StoredRows()
    {
        return testing_support::QuerySql("select cmdname, cmdurl, cmdpostdata, cmdtype from cmd order by rowid");
    }

    static RawRows Rows(const std::vector<StoredRow>& rows)
    {
        RawRows raw;
        for (const StoredRow& row : rows) raw.push_back({row.name, row.url, row.postData, row.type});
        return raw;
    }

    // The names the list box shows, top to bottom, in the locale's character set.
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        CString entry;
        for (int i = 0; i < dlg->m_commandList.GetCount(); ++i) {
            dlg->m_commandList.GetText(i, entry);
            names.push_back(entry.str());
        }
        return names;
    }

    // The dictionary as plain strings, by the names' stored bytes.
    Commands Dictionary() const
    {
        Commands plain;
        for (const auto& [name, request] : dlg->m_commands.dictionary())
            plain[name.bytes] = {request.url.str(), request.postData.str()};
        return plain;
    }

    CWnd* List() { return Item(IDC_LIST_COMMANDS); }
    void Select(int row) { ui_testing::ClickListRow(List(), row, false); }
    void Recall(int row) { ui_testing::ClickListRow(List(), row, true); }
    void Save() { ui_testing::Click(Item(IDC_BUTTON_SAVE)); }
    void Delete() { ui_testing::Click(Item(IDC_BUTTON_DELETE)); }

    // Fills the three boxes the catalogue reads, as typed text in the locale's character set.
    void Fill(const std::string& url, const std::string& postData, const std::string& name)
    {
        Type(IDC_EDIT_URL, url);
        Type(IDC_EDIT_POSTDATA, postData);
        Type(IDC_EDIT_NAME, name);
    }

    Boxes ShownBoxes() { return {Text(IDC_EDIT_URL), Text(IDC_EDIT_POSTDATA), Text(IDC_EDIT_NAME)}; }

private:
    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
};
