// What a reload makes of a file it reads: when two readings count as the
// same content, and the balloon's text within its field.
#include "app/reload_report.h"
#include "tests/support/temp_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The digest of `bytes` read from the file at path.
std::uint64_t DigestOf(const char* path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    CReloadReport report;
    CDynamicMenu menu;
    EXPECT_TRUE(report.Read(path, menu));
    return report.Digest();
}

// Each row: two files, and whether they count as one content.
struct SameCase {
    const char* name;
    std::string a;
    std::string b;
    bool same;
};

void PrintTo(const SameCase& c, std::ostream* os) {
    *os << c.name;
}

class ReloadDigestTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(ReloadDigestTest, SameContentSameDigest) {
    const SameCase& c = GetParam();
    TempFile file("");
    EXPECT_EQ(DigestOf(file.Path(), c.a) == DigestOf(file.Path(), c.b), c.same);
}

const std::string kLong(CDynamicMenu::MAX_LINE_LENGTH, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, ReloadDigestTest,
    ::testing::Values(SameCase{"Identical", "ITEM A\nHello\n", "ITEM A\nHello\n", true},
                      SameCase{"LineEnds", "ITEM A\r\nHello\r\n", "ITEM A\nHello\n", true},
                      SameCase{"OneByte", "ITEM A\nHello\n", "ITEM A\nHellp\n", false},
                      SameCase{"LinesSplitOtherwise", "ITEM A\nB\n", "ITEM \nAB\n", false},
                      SameCase{"ALineMore", "ITEM A\n", "ITEM A\n\n", false},
                      SameCase{"BeyondTheCut", kLong + "a\n", kLong + "b\n", true},
                      SameCase{"CutOrNot", kLong + "\n", kLong + "y\n", false},
                      SameCase{"NulInside", std::string("A\0B\n", 4), std::string("A\0C\n", 4),
                               false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReloadDigest, TheSameLinesInAnotherFileAreOtherContent) {
    TempFile a("ITEM A\nHello\n");
    TempFile b("ITEM A\nHello\n");
    CDynamicMenu menu;
    CReloadReport ra;
    CReloadReport rb;
    ASSERT_TRUE(ra.Read(a.Path(), menu));
    ASSERT_TRUE(rb.Read(b.Path(), menu));
    EXPECT_NE(ra.Digest(), rb.Digest());
}

// The report looks at a line's bytes once, for its digest and for what the
// checker words about the bytes of lines: a CR or a NUL anywhere in a line
// of any length, or a cut line, gives the report the checker's findings.
TEST(ReloadReport, FindsWhatTheCheckerFindsInTheBytesOfEveryLine) {
    std::string text;
    for (std::size_t nLength = 1; nLength <= 20; ++nLength) {
        for (std::size_t nAt = 0; nAt < nLength; ++nAt) {
            for (char c : {'\r', '\0', 'x'}) {
                std::string line(nLength, 'a');
                line[nAt] = c;
                text += "ITEM " + line + "\nFUNCTION NONE\n";
            }
        }
    }
    text += std::string(CDynamicMenu::MAX_LINE_LENGTH + 5, 'y') + "\n";
    TempFile file(text);
    CDynamicMenu menu;
    CMenuChecker checker;
    ASSERT_TRUE(checker.Check(file.Path(), menu));
    CReloadReport report;
    ASSERT_TRUE(report.Read(file.Path(), menu));
    EXPECT_EQ(report.FindingCount(), checker.FindingCount());
    ASSERT_FALSE(checker.Findings().empty());
    EXPECT_EQ(report.Findings().front().nLine, checker.Findings().front().nLine);
    EXPECT_EQ(report.Findings().front().strKind, checker.Findings().front().strKind);
}

// The count of the other findings always fits; a long first message is cut
// at a whole character and marked so.
TEST(ReloadBalloon, ALongMessageGivesWayToTheCount) {
    // Four findings: a line of 'é' that no keyword starts, and three more.
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += "\xC3\xA9";
    }
    TempFile file("ITEM " + name + "\n\xFF\n" + "Hello\nHello\nHello\n");
    CReloadReport report;
    CDynamicMenu menu;
    ASSERT_TRUE(report.Read(file.Path(), menu));
    ASSERT_GE(report.FindingCount(), 2u);
    for (std::size_t nMax : {60u, 100u, 255u}) {
        const std::string text = report.BalloonText(nMax);
        EXPECT_LE(text.size(), nMax);
        const std::string more = "\nand " + std::to_string(report.FindingCount() - 1) + " more";
        ASSERT_GE(text.size(), more.size());
        EXPECT_EQ(text.substr(text.size() - more.size()), more) << nMax;
        EXPECT_EQ(text.substr(0, 5), "Line ");
    }
    TempFile clean("ITEM A\nFUNCTION NONE\n");
    CReloadReport quiet;
    ASSERT_TRUE(quiet.Read(clean.Path(), menu));
    EXPECT_EQ(quiet.BalloonText(255), "");
    EXPECT_EQ(quiet.ErrorLine(clean.Path()), "");
}

// A file past a bound lacks all that follows where reading stopped: the
// balloon and standard error name that line, ahead of the first finding, and
// count the others. The file is 2 GiB, nearly all a hole.
TEST(ReloadBalloon, WhereReadingStoppedAtABoundComesFirst) {
    TempFile file("ITEM A\nHello\n");
    ASSERT_EQ(truncate(file.Path(), off_t{2} << 30), 0);
    CReloadReport report;
    CDynamicMenu menu;
    ASSERT_TRUE(report.Read(file.Path(), menu));
    const std::string message =
        "reading stopped here: the file is larger than 16 MiB, as much as is read of a menu file, "
        "so this line and everything after it are left out of the menu; keep the file smaller";
    EXPECT_EQ(report.BalloonText(255), "Line 3: " + message + "\nand 1 more");
    EXPECT_EQ(report.ErrorLine("menu.dat"), "menu.dat:3: warning: " + message +
                                                " [too-large] (and 1 more; kestro-menu-check "
                                                "menu.dat lists them all)");
    EXPECT_EQ(menu.GetItemName(0), "A");
}

} // namespace
