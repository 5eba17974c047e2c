// Texts with quotes, backslashes, zero bytes, octal-looking digits and
// question marks must reach the compiled tables byte for byte.
#define KESTRO_RC_NO_REGISTER
#include "odd_tables.cpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const kres::StringEntry& e) {
    // Takes the stored length rather than stopping at a zero byte, so entry 4 comes back as all 7
    // bytes of "nul\0mid" and not as "nul".
    return std::string(e.text, e.length);
}

TEST(RcOutput, StringBytesSurviveTheGeneratedSource) {
    struct Case {
        UINT id;
        std::string bytes;
    } cases[] = {
        {1, "a\"b\"c\\d"},
        {2, "\001"
            "2"},
        {3, "tri?\?=graph"},
        {4, std::string("nul\0mid", 7)},
        {5, "caf\xC3\xA9 \x7F"},
        {6, ""},
    };
    // Stops the test on a mismatch, since the loop below indexes the compiled table by the size of
    // this one.
    ASSERT_EQ(kModule.stringCount, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(kModule.strings[i].id, cases[i].id);
        EXPECT_EQ(Text(kModule.strings[i]), cases[i].bytes) << cases[i].id;
    }
    ASSERT_EQ(kModule.menuCount, 1u);
    EXPECT_STREQ(kModule.menus[0].entries[0].text, "x?\t\\");
}

TEST(RcOutput, AbsentTablesAreEmpty) {
    // Must hold before dialogs[0] is read below: with a count of zero there would be no entry to
    // look at.
    ASSERT_EQ(kModule.dialogCount, 1u);
    EXPECT_EQ(kModule.dialogs[0].count, 0u);
    EXPECT_EQ(kModule.dialogs[0].controls, nullptr);
    EXPECT_EQ(kModule.dialogs[0].fontName, nullptr);
    EXPECT_EQ(kModule.bitmapCount, 0u);
    EXPECT_EQ(kModule.iconCount, 0u);
    EXPECT_EQ(kModule.version, nullptr);
    EXPECT_EQ(kModule.language, 0);
}

} // namespace
