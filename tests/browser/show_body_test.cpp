// The body of a response goes into the page as text, read in the thread's code page, whatever
// it holds.
#include "tests/browser/browser_window_fixture.h"
#include "tests/support/scoped_locale.h"

namespace browser_testing {
namespace {

using testing_support::ScopedLocale;

// One case: the locale in force while the body is written, the bytes the server sends, a script to
// read the page back, and the UTF-8 text that script must return.
struct BodyCase {
    std::string name;
    const char* locale;
    std::string body;    // bytes as served
    std::string script;  // what to read back from the page
    std::string shown;   // UTF-8
};

TEST_F(BrowserWindowTest, BodyArrivesInThePageAsText)
{
    // In the second case the script appends the title after '|'; since the expected text ends at
    // '|', the body never ran and the title stayed empty.
    std::vector<BodyCase> cases = {
        {"quotes, backslash, script end, line separator, invalid bytes", "zh_CN.UTF-8",
         "<p>a'b\"c\\d</script>e\u2028f\xff\xfeg</p>", "document.body.textContent",
         "a'b\"c\\de\u2028f\uFFFD\uFFFDg"},
        {"text that would end a script string", "zh_CN.UTF-8", "'); document.title = 'pwned'; ('",
         "document.body.textContent + '|' + document.title", "'); document.title = 'pwned'; ('|"},
        {"markup takes effect", "zh_CN.UTF-8", "{\"a\": \"<i>x</i>\"}",
         "document.body.firstElementChild.tagName + '|' + document.body.textContent", "I|{\"a\": \"x\"}"},
        {"GBK body under GBK", "zh_CN.GBK", "<p>\xD6\xD0\xCE\xC4</p>", "document.body.textContent", "中文"},
        {"UTF-8 body under GBK is read as GBK", "zh_CN.GBK", "caf\xC3\xA9", "document.body.textContent", "caf茅"},
        {"empty body empties the page", "zh_CN.UTF-8", "", "document.body.innerHTML", ""},
        {"a leading byte-order mark stays part of the text", "zh_CN.UTF-8", "\xEF\xBB\xBF<b>a</b>",
         "document.body.innerHTML", "\xEF\xBB\xBF<b>a</b>"},
    };
    OpenWindow();
    // The window opens once, and each case sets its own locale only around its own Run, so every
    // body is read in that case's code page.
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLocale locale(c.locale);
        site.page("/body", c.body);
        // With form data, Run posts and writes the body into the current page instead of
        // navigating, which is why the page address must stay about:blank.
        Run(site.url("/body"), "x=1");
        // The bytes are checked as received before the page is read, so a failure below points at
        // the writing into the page and not at the transfer.
        ASSERT_EQ(dlg->m_responseBody.str(), c.body);
        EXPECT_EQ(ui_testing::RunPageScript(Browser(), c.script), c.shown);
        EXPECT_EQ(ui_testing::PageUri(Browser()), "about:blank");
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace browser_testing
