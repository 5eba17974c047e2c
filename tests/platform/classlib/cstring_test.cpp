#include "platform/classlib.h"
#include "tests/platform/classlib/test_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CStringTest, GetBufferKeepsTextAndReleaseBufferStopsAtFirstNul) {
    CString s("abc");
    char* p = s.GetBuffer(128);
    EXPECT_STREQ(p, "abc");
    std::memcpy(p, "hello\0world", 12);
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    // The buffer may be filled right up to the asked size plus a terminator.
    p = s.GetBuffer(4);
    std::memcpy(p, "wxyz", 5);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "wxy");

    // An explicit length past the text stops at the NUL all the same.
    s.GetBuffer(10);
    s.ReleaseBuffer(50);
    EXPECT_EQ(s, "wxy");
}

TEST(CStringTest, FormatHandlesLongTextsAndLiteralPercentArguments) {
    CString s;
    s.Format("%d", -42);
    EXPECT_EQ(s, "-42");
    const std::string big(5000, 'x');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    s.Format("Name: %s", "100%s sure");
    EXPECT_EQ(s, "Name: 100%s sure");
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, NullAndNulInputsReadAsEmpty) {
    EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
    // The first character of an empty name is NUL and must give "".
    EXPECT_TRUE(CString('\0').IsEmpty());
    CString s("ab");
    s += static_cast<LPCTSTR>(nullptr);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(s.GetAt(2), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    EXPECT_GT(s.Compare(nullptr), 0);
}

TEST(CStringTest, MakeUpperChangesAsciiLettersOnly) {
    CString s("q\xC3\xA9z-1");
    s.MakeUpper();
    EXPECT_EQ(s, "Q\xC3\xA9Z-1");
    s.MakeLower();
    EXPECT_EQ(s, "q\xC3\xA9z-1");
    EXPECT_EQ(CString("Kestro").CompareNoCase("kESTRO"), 0);
}

TEST(CStringTest, SubstringsClampToTheText) {
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Left(2), "ab"},  {s.Left(99), "abcdef"}, {s.Left(-1), ""},
        {s.Mid(4), "ef"},   {s.Mid(9), ""},         {s.Mid(1, 2), "bc"},
        {s.Mid(5, 9), "f"}, {s.Right(2), "ef"},     {s.Right(10), "abcdef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find("de"), 3);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("cd", 3), -1);
}

TEST(CStringTest, ComparisonsAndConcatenation) {
    const CString a("A"), i("I");
    EXPECT_TRUE(a < i);
    EXPECT_TRUE(i > "A");
    EXPECT_TRUE("A" < i);
    EXPECT_TRUE(a == "A");
    EXPECT_TRUE(a != i);
    EXPECT_EQ(a + i + "!" + '?', "AI!?");
    EXPECT_EQ("<" + a, "<A");
}

TEST(CStringTest, LoadStringReadsTheTableAndLeavesTextOnMissingId) {
    RegisterClasslibTestResources();
    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(kMissingStringId));
    EXPECT_EQ(s, "unchanged");
    ASSERT_TRUE(s.LoadString(AFX_IDS_APP_TITLE));
    EXPECT_EQ(s, kTestAppTitle);
    // A string longer than the first buffer the loader tries.
    ASSERT_TRUE(s.LoadString(kLongStringId));
    EXPECT_EQ(s.GetLength(), 700);
    // The loader stops short of a character it cannot copy whole; that must
    // not pass for the end of the text.
    ASSERT_TRUE(s.LoadString(kStraddlingStringId));
    EXPECT_EQ(std::string(s), std::string(254, 'a') + "\xC3\xA9tail");
}
