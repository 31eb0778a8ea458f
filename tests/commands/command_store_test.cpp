/*
 * Tests InsertCommand, UpdateCommand, DeleteCommand and ReadCommands against a real ./httpcmd.db3,
 * checking each result twice: through ReadCommands and through raw SQL that goes around the store.
 * Each test runs in its own temporary directory with a freshly made table. The tests cover how
 * names and URLs cross the locale, text kept byte for byte, names that reach no row or several
 * rows, names the locale cannot show, the type column and NULL columns.
 */
#include "commands/command_store.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "tests/commands/store_directory.h"
#include "tests/support/scoped_locale.h"

using namespace testing_support;

namespace {

// m_dir is built in the fixture's constructor, before SetUp runs, so ProvideTable makes the table
// inside the temporary directory and not in the real working directory.
class CommandStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ProvideTable()); }
    TempWorkingDirectory m_dir;
};

// A row's four shown texts without its stored name, so that tests compare what ReadCommands shows;
// ReadCommands' own order is kept.
struct Command {
    CString name, url, postData, type;
};

std::vector<Command> Read()
{
    std::vector<Command> commands;
    for (const CommandRow& row : ReadCommands()) commands.push_back({row.name, row.url, row.postData, row.type});
    return commands;
}

// EXPECT_EQ on vectors of Command needs this, and PrintTo makes a failure print every field rather
// than raw bytes.
bool operator==(const Command& a, const Command& b)
{
    return a.name == b.name && a.url == b.url && a.postData == b.postData && a.type == b.type;
}

void PrintTo(const Command& c, std::ostream* os)
{
    *os << "{" << c.name.str() << " | " << c.url.str() << " | " << c.postData.str() << " | " << c.type.str() << "}";
}

// Every byte but NUL, with line breaks of both kinds, repeated to several kilobytes.
std::string KilobytesOfEveryByte()
{
    // Each round adds 255 bytes plus 5 more, 260 in all: 23 rounds give 5980, still under 6000, so
    // the loop stops after 24 rounds at 6240 bytes.
    std::string bytes;
    while (bytes.size() < 6000) {
        // Starting at 1 leaves out NUL, which a C string would cut short.
        for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
        bytes += "\r\n\n'\"";
    }
    return bytes;
}

}  // namespace

TEST_F(CommandStoreTest, ChineseNameIsStoredAsUtf8AndUrlInTheLocaleBytes)
{
    const std::string nameUtf8 = "指令一";
    const std::string urlUtf8 = "http://127.0.0.1/搜索?q=中文";
    // Under GBK the locale bytes of the name differ from its UTF-8; under UTF-8 they are the same.
    // The name must be stored as UTF-8 in both, while the URL is stored as the locale's bytes.
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(locale);
        ScopedLocale scoped(locale);
        // Clears the row left by the previous locale's round.
        ASSERT_TRUE(ExecSql("delete from cmd"));
        const CString name = LocalText(nameUtf8), url = LocalText(urlUtf8);

        ASSERT_TRUE(InsertCommand(name, url, "a=1"));
        // Comparing hex shows the exact stored bytes, whatever QuerySql's text would look like.
        EXPECT_EQ(QuerySql("select hex(cmdname), hex(cmdurl) from cmd"),
                  (RawRows{{Hex(nameUtf8), Hex(url.str())}}));
        EXPECT_EQ(Read(), (std::vector<Command>{{name, url, "a=1", "0"}}));

        // The name is matched in its stored form.
        ASSERT_TRUE(UpdateCommand(name, url + "&p=2", "b=2"));
        EXPECT_EQ(Read(), (std::vector<Command>{{name, url + "&p=2", "b=2", "0"}}));
        ASSERT_TRUE(DeleteCommand(name));
        EXPECT_TRUE(Read().empty());
    }
    // Without this check, a GBK locale that fell back to UTF-8 would let the loop pass while
    // testing nothing.
    ScopedLocale gbk("zh_CN.GBK");
    EXPECT_NE(Hex(LocalText(urlUtf8)), Hex(urlUtf8)) << "the GBK case must differ from UTF-8 to mean anything";
}

TEST_F(CommandStoreTest, TextsSurviveInsertUpdateAndDeleteVerbatim)
{
    struct Case { const char* what; CString name, url, postData; };
    const std::string kilobytes = KilobytesOfEveryByte();
    // Apostrophes and text shaped like SQL must be stored as values and never run as statements;
    // the large case checks both size and every nonzero byte.
    const Case cases[] = {
        {"apostrophes", "it's", "http://h/?q='x'", "a='1'&b=''"},
        {"statement-like text", "x'); delete from cmd; --", "' or 1=1 --", "\"; drop table cmd"},
        {"line breaks", "line", "http://h/", "a=1\r\nb=2\nc=3\n"},
        {"several kilobytes, every byte", "big", CString(kilobytes), CString(kilobytes)},
        {"empty URL and post data", "empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bystander is the first row, so the command's row is rowid 2, and update and delete
        // must leave the bystander alone.
        ASSERT_TRUE(ExecSql("delete from cmd; insert into cmd values ('bystander', 'u', 'p', '0')"));
        const Command bystander{"bystander", "u", "p", "0"};

        ASSERT_TRUE(InsertCommand(c.name, c.url, c.postData));
        EXPECT_EQ(Read(), (std::vector<Command>{bystander, {c.name, c.url, c.postData, "0"}}));
        // typeof shows the values went in as text, not as blobs.
        EXPECT_EQ(QuerySql("select cmdname, typeof(cmdurl), typeof(cmdpostdata) from cmd where rowid = 2"),
                  (RawRows{{c.name.str(), "text", "text"}}));

        // Each new value is built from the other field, so every value changes and the large case
        // stays large.
        const CString newUrl = c.postData + "u", newPostData = c.url + "p";
        ASSERT_TRUE(UpdateCommand(c.name, newUrl, newPostData));
        EXPECT_EQ(Read(), (std::vector<Command>{bystander, {c.name, newUrl, newPostData, "0"}}));

        ASSERT_TRUE(DeleteCommand(c.name));
        EXPECT_EQ(Read(), (std::vector<Command>{bystander}));
    }
}

TEST_F(CommandStoreTest, UpdateOrDeleteOfAMissingNameSucceedsAndChangesNothing)
{
    ASSERT_TRUE(InsertCommand("kept", "http://h/", "a=1"));
    // The whole file is compared afterwards, so any write at all, even one that changed no row,
    // would show.
    const std::string before = FileBytes(kStoreFile);

    for (const StoreResult& result : {UpdateCommand("absent", "http://other/", "b=2"), DeleteCommand("absent"),
                                      UpdateCommand("Kept", "http://other/", "b=2") /* names compare byte for byte */}) {
        EXPECT_TRUE(result);
        EXPECT_EQ(result.changedRows, 0) << "the caller can tell that no row was reached";
    }

    EXPECT_EQ(Read(), (std::vector<Command>{{"kept", "http://h/", "a=1", "0"}}));
    EXPECT_EQ(FileBytes(kStoreFile), before);
}

TEST_F(CommandStoreTest, RowsOfOneNameAreAllReadUpdatedAndDeleted)
{
    // Names are not unique: the store keeps two "twin" rows, in the order they were inserted.
    ASSERT_TRUE(InsertCommand("twin", "http://one/", "1"));
    ASSERT_TRUE(InsertCommand("other", "http://other/", ""));
    ASSERT_TRUE(InsertCommand("twin", "http://two/", "2"));
    EXPECT_EQ(Read(), (std::vector<Command>{{"twin", "http://one/", "1", "0"},
                                            {"other", "http://other/", "", "0"},
                                            {"twin", "http://two/", "2", "0"}}));

    // One update reaches every row of the name and says so in changedRows.
    EXPECT_EQ(UpdateCommand("twin", "http://both/", "b").changedRows, 2);
    EXPECT_EQ(Read(), (std::vector<Command>{{"twin", "http://both/", "b", "0"},
                                            {"other", "http://other/", "", "0"},
                                            {"twin", "http://both/", "b", "0"}}));

    EXPECT_EQ(DeleteCommand("twin").changedRows, 2);
    EXPECT_EQ(Read(), (std::vector<Command>{{"other", "http://other/", "", "0"}}));
}

TEST_F(CommandStoreTest, StoredNamesReachRowsWhoseNamesTheLocaleCannotShow)
{
    ScopedLocale gbk("zh_CN.GBK");
    // An emoji and invalid UTF-8, as another tool or a UTF-8 session may have written them.
    const std::string emoji = "a\xF0\x9F\x98\x80", invalid = "b\xFF\xFE";
    // cast(X'..' as text) writes the bytes exactly, with no conversion from the locale.
    ASSERT_TRUE(ExecSql("insert into cmd values (cast(X'" + Hex(emoji) + "' as text), 'http://e/', 'e', '0');"
                        "insert into cmd values (cast(X'" + Hex(invalid) + "' as text), 'http://i/', 'i', '0')"));
    std::vector<CommandRow> rows = ReadCommands();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].storedName.bytes, emoji);
    EXPECT_EQ(rows[1].storedName.bytes, invalid);
    // The emoji has no GBK form, so the shown name carries '?' in its place.
    EXPECT_EQ(rows[0].name, "a?") << "what the locale can show of it";

    // The shown name does not reach the row; the stored one does.
    EXPECT_EQ(UpdateCommand(rows[0].name, "http://x/", "x").changedRows, 0);
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(Hex(row.storedName.bytes));
        EXPECT_EQ(UpdateCommand(row.storedName, "http://new/", "n").changedRows, 1);
    }
    EXPECT_EQ(QuerySql("select hex(cmdname), cmdurl, cmdpostdata from cmd"),
              (RawRows{{Hex(emoji), "http://new/", "n"}, {Hex(invalid), "http://new/", "n"}}));
    EXPECT_EQ(DeleteCommand(rows[1].storedName).changedRows, 1);
    // Inserting under the stored name puts the row back with its original bytes, as the hex check
    // shows.
    ASSERT_TRUE(InsertCommand(rows[1].storedName, "http://back/", "b"));
    EXPECT_EQ(QuerySql("select hex(cmdname), cmdurl from cmd"), (RawRows{{Hex(emoji), "http://new/"}, {Hex(invalid), "http://back/"}}));
}

TEST_F(CommandStoreTest, TypeIsZeroOnInsertAndKeptByUpdate)
{
    ASSERT_TRUE(InsertCommand("typed", "http://h/", ""));
    EXPECT_EQ(QuerySql("select cmdtype, typeof(cmdtype) from cmd"), (RawRows{{"0", "text"}}));

    // The type is changed directly; the update that follows must keep it.
    ASSERT_TRUE(ExecSql("update cmd set cmdtype = '7'"));
    ASSERT_TRUE(UpdateCommand("typed", "http://new/", "x=1"));
    EXPECT_EQ(Read(), (std::vector<Command>{{"typed", "http://new/", "x=1", "7"}}));
}

TEST_F(CommandStoreTest, NullColumnsReadAsEmptyText)
{
    // Each NULL column must read as empty text, in the name as well as in the other fields.
    ASSERT_TRUE(ExecSql("insert into cmd values ('n', NULL, NULL, NULL);"
                        "insert into cmd values (NULL, 'http://h/', NULL, '0')"));
    EXPECT_EQ(Read(), (std::vector<Command>{{"n", "", "", ""}, {"", "http://h/", "", "0"}}));
}
