/*
 * Checks that CString keeps embedded NULs, clips slices to the text, and gives copies that do not
 * share later changes.
 */
#include "platform/text/CString.h"

#include <gtest/gtest.h>

TEST(CStringTest, HoldsAnyByteAndCountsThem)
{
    CString text(std::string("a\0b", 3));
    EXPECT_EQ(text.GetLength(), 3);
    // The char* view stops at the NUL, while GetLength and GetAt still see all three bytes.
    EXPECT_STREQ(static_cast<const char*>(text), "a");
    EXPECT_EQ(text.GetAt(2), 'b');
}

TEST(CStringTest, SlicesAndSearchesStayInsideTheText)
{
    CString url("http://alpha/x,a=1");
    EXPECT_EQ(url.Find(','), 14);
    EXPECT_EQ(url.Find("zz"), -1);
    EXPECT_EQ(url.Left(4), "http");
    EXPECT_EQ(url.Mid(15), "a=1");
    // An out-of-range start or count is clipped rather than rejected.
    EXPECT_EQ(url.Mid(99), "");
    EXPECT_EQ(url.Left(-1), "");
    EXPECT_EQ(url.Mid(7, 5), "alpha");
    EXPECT_EQ(url.Mid(15, 100), "a=1");
}

TEST(CStringTest, CopiesAreIndependent)
{
    CString a("one");
    CString b = a;
    b += ",two";
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "one,two");
    EXPECT_TRUE(CString().IsEmpty());
}
