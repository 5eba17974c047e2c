// The definition-file reader: a table of input bytes and the tree they give,
// printed by the dumper, then the limits and the inputs that are no menu file.
#include "menu/check/menu_dumper.h"
#include "menu/dynamic_menu.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// The view carries a length, so inputs with NUL bytes reach the file whole. A load that gives
// false is recorded but does not stop the function: the dump is still returned, and the caller's
// comparison shows what was in the tree. An empty file must load with true, since the table has
// such a row.
std::string DumpFile(std::string_view bytes) {
    TempFile file(bytes);
    CDynamicMenu menu;
    EXPECT_TRUE(menu.LoadFromFile(file.Path()));
    return CMenuDumper::Dump(menu);
}

// Takes the same bytes through the stream entry point, which gives no result to check here, so the
// dump alone tells whether the load went right.
std::string DumpStream(const std::string& bytes) {
    std::istringstream in(bytes);
    CDynamicMenu menu;
    menu.LoadFromStream(in);
    return CMenuDumper::Dump(menu);
}

// Drops every CR, wherever it stands. That equals turning CR LF into LF for kExample, where no CR
// stands apart from an LF; text with a lone CR would lose it too.
std::string LfOnly(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

// Defined above kGolden on purpose: the table builds its first rows from this string and from
// kExampleDump while the statics are initialised, which goes in order of definition within a
// source file. The text ends in CR LF, and the rows that take off the last two characters rely on
// that.
const std::string kExample = "// tray menu for the office\r\n"
                             "ITEM Fonts\r\n"
                             "FUNCTION SHOW_FONT\r\n"
                             "SEPARATOR\r\n"
                             "BEGIN_BRANCH\r\n"
                             "BRANCH_NAME Dialogs\r\n"
                             "ITEM Colours\r\n"
                             "COMMENT opens the colour picker\r\n"
                             "FUNCTION pick_color\r\n"
                             "ITEM Printer\r\n"
                             "FUNCTION ON_PRINT\r\n"
                             "END_BRANCH\r\n"
                             "ITEM Hello\r\n"
                             "COMMENT Have a nice day\r\n"
                             "FUNCTION MESSAGE_BOX\r\n"
                             "BEGIN_BRANCH\r\n"
                             "BRANCH_NAME Start\r\n"
                             "ITEM Terminal\r\n"
                             "COMMENT x-terminal-emulator\r\n"
                             "FUNCTION RUN\r\n"
                             "ITEM Home folder\r\n"
                             "COMMENT ~\r\n"
                             "FUNCTION OPEN\r\n"
                             "ITEM Project page\r\n"
                             "COMMENT https://www.debian.org/\r\n"
                             "FUNCTION OPEN\r\n"
                             "END_BRANCH\r\n";

// Items are numbered in file order straight through the branches: Fonts is 0, Colours inside
// Dialogs is 1, and Hello after it is 3. Separators and branches take no number and show -1. The
// last line gives the last number handed out, 6 for seven items, and -1 when there are none. The
// function word pick_color comes out in upper case, while names and data keep their case.
const std::string kExampleDump =
    R"(ITEM 0 name="Fonts" data="NONE" function="SHOW_FONT"
SEPARATOR -1 name="NONE" data="NONE" function="NONE"
BRANCH -1 name="Dialogs" data="NONE" function="NONE"
  ITEM 1 name="Colours" data="opens the colour picker" function="PICK_COLOR"
  ITEM 2 name="Printer" data="NONE" function="ON_PRINT"
ITEM 3 name="Hello" data="Have a nice day" function="MESSAGE_BOX"
BRANCH -1 name="Start" data="NONE" function="NONE"
  ITEM 4 name="Terminal" data="x-terminal-emulator" function="RUN"
  ITEM 5 name="Home folder" data="~" function="OPEN"
  ITEM 6 name="Project page" data="https://www.debian.org/" function="OPEN"
next index 6
)";

// One row of the table: bytes to read and the exact text the dumper must print for them.
struct GoldenCase {
    // Shown through SCOPED_TRACE when a row fails, so a distinct text here is what identifies the
    // row.
    const char* name;
    // A std::string because some inputs hold NUL bytes. Such rows need the s suffix on their
    // literal: without it "ITEM a\0b" would be taken as a C string and end after "ITEM a".
    std::string input;
    // Holds the dumper's escapes, not the raw bytes: a CR in a name is expected as a backslash and
    // an r, and byte 0xFF as \xFF.
    std::string dump;
};

// Many rows turn on one rule: the line after an ITEM is consumed as its attribute line whatever it
// holds. In "ITEM a, ITEM b, FUNCTION f, ITEM c, SEPARATOR", a consumes the ITEM b line, FUNCTION
// f is then an orphan and passed over, and c consumes the separator, which leaves a as 0 and c as
// 1. The length rows rest on a limit of 1023 bytes a line: "ITEM " takes 5, so 1018 bytes of name
// fit and the 1019th is cut.
const GoldenCase kGolden[] = {
    {"worked example, CR LF", kExample, kExampleDump},
    {"worked example, bare LF", LfOnly(kExample), kExampleDump},
    {"last line without line end", kExample.substr(0, kExample.size() - 2), kExampleDump},
    {"last line without line end, bare LF", LfOnly(kExample.substr(0, kExample.size() - 2)),
     kExampleDump},
    {"empty file", "", "next index -1\n"},
    {"only line ends", "\r\n\n\r\n", "next index -1\n"},

    {"comment marks count anywhere, even beside keywords",
     "BEGIN_BRANCH\r\nBRANCH_NAME A\r\nEND_BRANCH // end of A\r\n"
     "ITEM C# notes\r\nCOMMENT c\r\nFUNCTION f\r\n"
     "ITEM in A\r\nFUNCTION x\r\nEND_BRANCH\r\nITEM top\r\n",
     R"(BRANCH -1 name="A" data="NONE" function="NONE"
  ITEM 0 name="in A" data="NONE" function="X"
ITEM 1 name="top" data="NONE" function="NONE"
next index 1
)"},
    {"keywords match inside words and only in upper case",
     "Item lower\r\nITEMS upper\r\nFUNCTION x\r\nSEPARATOR ITEM\r\n"
     "MY_BEGIN_BRANCHES\r\nBRANCH_NAME B\r\nEND_BRANCHES\r\n",
     R"(ITEM 0 name="upper" data="NONE" function="X"
SEPARATOR -1 name="NONE" data="NONE" function="NONE"
BRANCH -1 name="B" data="NONE" function="NONE"
next index 0
)"},
    {"an item swallows the element after it",
     "ITEM a\r\nITEM b\r\nFUNCTION f\r\nITEM c\r\nSEPARATOR\r\n",
     R"(ITEM 0 name="a" data="NONE" function="NONE"
ITEM 1 name="c" data="NONE" function="NONE"
next index 1
)"},
    {"a swallowed END_BRANCH leaves the branch open",
     "BEGIN_BRANCH\r\nBRANCH_NAME B\r\nITEM a\r\nEND_BRANCH\r\nITEM c\r\nFUNCTION NONE\r\n",
     R"(BRANCH -1 name="B" data="NONE" function="NONE"
  ITEM 0 name="a" data="NONE" function="NONE"
  ITEM 1 name="c" data="NONE" function="NONE"
next index 1
)"},
    {"END_BRANCH right after BEGIN_BRANCH is its name line",
     "BEGIN_BRANCH\r\nEND_BRANCH\r\nSEPARATOR\r\nEND_BRANCH\r\nSEPARATOR\r\n",
     R"(BRANCH -1 name="NONE" data="NONE" function="NONE"
  SEPARATOR -1 name="NONE" data="NONE" function="NONE"
SEPARATOR -1 name="NONE" data="NONE" function="NONE"
next index -1
)"},
    {"an element in place of the name line loses its first line",
     "BEGIN_BRANCH\r\nITEM lost\r\nFUNCTION x\r\nEND_BRANCH\r\n",
     R"(BRANCH -1 name="NONE" data="NONE" function="NONE"
next index -1
)"},
    {"FUNCTION before COMMENT keeps the function only",
     "ITEM a\r\nFUNCTION show_font\r\nCOMMENT late\r\n",
     R"(ITEM 0 name="a" data="NONE" function="SHOW_FONT"
next index 0
)"},
    {"COMMENT without FUNCTION swallows the next line",
     "ITEM a\r\nCOMMENT data\r\nSEPARATOR\r\nITEM b\r\nFUNCTION on_print\r\n",
     R"(ITEM 0 name="a" data="data" function="NONE"
ITEM 1 name="b" data="NONE" function="ON_PRINT"
next index 1
)"},

    {"the name follows the first space", "ITEM My Item\r\n",
     "ITEM 0 name=\"My Item\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"a leading space starts the name", "  ITEM Fonts\r\n",
     "ITEM 0 name=\" ITEM Fonts\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"a tab is no space", "\tITEM Fonts\r\n\tFUNCTION\tshow_font\r\n",
     "ITEM 0 name=\"Fonts\" data=\"NONE\" function=\"SHOW_FONT\"\nnext index 0\n"},
    {"no space: the whole line", "ITEM\r\n",
     "ITEM 0 name=\"ITEM\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"a space at the end: empty name", "ITEM \r\n",
     "ITEM 0 name=\"\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"values keep their spaces", "ITEM  a b \r\nCOMMENT  x  \r\nFUNCTION  show_font \r\n",
     "ITEM 0 name=\" a b \" data=\" x  \" function=\" SHOW_FONT \"\nnext index 0\n"},
    {"only the function word changes case", "ITEM Mixed\r\nCOMMENT Mixed\r\nFUNCTION Mixed_1z\r\n",
     "ITEM 0 name=\"Mixed\" data=\"Mixed\" function=\"MIXED_1Z\"\nnext index 0\n"},

    {"a keyword ending its line gives an empty value", "ITEM a\r\nCOMMENT\r\nFUNCTION\r\n",
     "ITEM 0 name=\"a\" data=\"\" function=\"\"\nnext index 0\n"},
    {"a keyword ending its line, bare LF", "ITEM a\nCOMMENT\nFUNCTION\n",
     "ITEM 0 name=\"a\" data=\"\" function=\"\"\nnext index 0\n"},
    {"one byte after a keyword gives an empty value", "ITEM a\nCOMMENTx\nFUNCTION?\n",
     "ITEM 0 name=\"a\" data=\"\" function=\"\"\nnext index 0\n"},
    {"a keyword at the end of the file", "ITEM a\r\nCOMMENT",
     "ITEM 0 name=\"a\" data=\"\" function=\"NONE\"\nnext index 0\n"},
    {"an empty branch name", "BEGIN_BRANCH\r\nBRANCH_NAME\r\nEND_BRANCH\r\n",
     "BRANCH -1 name=\"\" data=\"NONE\" function=\"NONE\"\nnext index -1\n"},

    {"only one CR before the LF goes", "ITEM a\r\r\n",
     "ITEM 0 name=\"a\\r\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"a CR inside a line stays", "ITEM a\rb\r\n",
     "ITEM 0 name=\"a\\rb\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"CR alone ends no line", "ITEM a\rFUNCTION x\r",
     "ITEM 0 name=\"a\\rFUNCTION x\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"NUL and high bytes pass through unchanged",
     "ITEM a\0b\r\nCOMMENT \xff\xfe\x80\r\nFUNCTION q\0\xe9z\r\n"s,
     "ITEM 0 name=\"a\\0b\" data=\"\\xFF\\xFE\\x80\" function=\"Q\\0\\xE9Z\"\nnext index 0\n"},
    {"binary noise is passed over", "\x01\x02\x7f\xff\r\n\0\0\0\n\x1b[0m\r\n"s, "next index -1\n"},

    {"branches open at the end of the file stay",
     "BEGIN_BRANCH\nBRANCH_NAME A\nBEGIN_BRANCH\nBRANCH_NAME B\nITEM x\nFUNCTION y\n",
     R"(BRANCH -1 name="A" data="NONE" function="NONE"
  BRANCH -1 name="B" data="NONE" function="NONE"
    ITEM 0 name="x" data="NONE" function="Y"
next index 0
)"},
    {"end of file right after BEGIN_BRANCH makes no branch", "SEPARATOR\r\nBEGIN_BRANCH\r\n",
     "SEPARATOR -1 name=\"NONE\" data=\"NONE\" function=\"NONE\"\nnext index -1\n"},
    {"end of file in place of the attribute line", "ITEM a",
     "ITEM 0 name=\"a\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"end of file in place of the function line", "ITEM a\r\nCOMMENT d\r\n",
     "ITEM 0 name=\"a\" data=\"d\" function=\"NONE\"\nnext index 0\n"},
    {"stray and orphaned lines are passed over",
     "END_BRANCH\r\nBRANCH_NAME x\r\nCOMMENT y\r\nFUNCTION z\r\nhello\r\nITEM a\r\n",
     "ITEM 0 name=\"a\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},

    {"a line of the longest length is kept whole",
     "ITEM " + std::string(1018, 'x') + "\r\nFUNCTION f\r\n",
     "ITEM 0 name=\"" + std::string(1018, 'x') + "\" data=\"NONE\" function=\"F\"\nnext index 0\n"},
    {"a longer line is cut and the next line read",
     "ITEM " + std::string(1019, 'x') + "yz\r\nFUNCTION f\r\n",
     "ITEM 0 name=\"" + std::string(1018, 'x') + "\" data=\"NONE\" function=\"F\"\nnext index 0\n"},
    {"a cut line is cut at the same place without CR",
     "ITEM " + std::string(1019, 'x') + "\nFUNCTION f\n",
     "ITEM 0 name=\"" + std::string(1018, 'x') + "\" data=\"NONE\" function=\"F\"\nnext index 0\n"},
    {"a keyword past the cut is not seen", std::string(1100, ' ') + "SEPARATOR\r\nITEM a\r\n",
     "ITEM 0 name=\"a\" data=\"NONE\" function=\"NONE\"\nnext index 0\n"},
    {"a very long last line without line end", "SEPARATOR\n" + std::string(100000, '#'),
     "SEPARATOR -1 name=\"NONE\" data=\"NONE\" function=\"NONE\"\nnext index -1\n"},
};

// Builds branches nested nOpen deep, each named by its level, with an item
// at the bottom, then closes nClose of them and adds an item after.
std::string NestedBranches(int nOpen, int nClose) {
    // With both counts valid the text always yields two items, bottom with index 0 and after with
    // index 1, however deep the nesting.
    std::string text;
    // Counting from 1 makes a branch's name equal to its depth below the root, which lets the
    // nesting test check the deepest branch by name.
    for (int i = 1; i <= nOpen; ++i)
        text += "BEGIN_BRANCH\r\nBRANCH_NAME " + std::to_string(i) + "\r\n";
    // The FUNCTION line is needed: without it the first END_BRANCH would be consumed as the
    // attribute line of bottom, and one branch too many would stay open.
    text += "ITEM bottom\r\nFUNCTION x\r\n";
    for (int i = 0; i < nClose; ++i)
        text += "END_BRANCH\r\n";
    // Where this item lands shows how many branches the reader holds open after the closing lines.
    text += "ITEM after\r\nFUNCTION x\r\n";
    return text;
}

// Follows the first child that is a branch, level by level; the depth reached.
int BranchChainDepth(CMenuBranch* pBranch, CMenuBranch** ppDeepest) {
    // The starting branch is not counted, so one without child branches gives 0 and is itself
    // handed back as the deepest. The walk is a loop rather than a recursion, so its stack use
    // does not grow with the depth.
    int nDepth = 0;
    for (;;) {
        CMenuBranch* pNext = nullptr;
        // Items may stand beside the nested branch, so the children are searched instead of taking
        // the first one blindly.
        for (CMenuNode* pChild : pBranch->m_Children) {
            // The kind is what makes the downcast below valid; a plain item must not be cast to
            // CMenuBranch.
            if (pChild->m_nKind == NODE_BRANCH) {
                pNext = static_cast<CMenuBranch*>(pChild);
                break;
            }
        }
        // No child branch at this level: pBranch is still the last branch reached and is what the
        // caller gets.
        if (!pNext)
            break;
        pBranch = pNext;
        ++nDepth;
    }
    *ppDeepest = pBranch;
    // Zero up to the length of the chain; in the trees from NestedBranches it equals the number in
    // the deepest branch's name.
    return nDepth;
}

// Serves nBytes of generated content in small pieces, never all of it at once.
class GeneratedBuf : public std::streambuf {
public:
    // The fill is given as a character and a count, so a large input costs no more memory here
    // than one piece of it. Head and tail are each served in one piece.
    GeneratedBuf(std::string head, char fill, std::streamsize nFill, std::string tail)
        : m_strHead(std::move(head)), m_cFill(fill), m_nFill(nFill), m_strTail(std::move(tail)) {}

    // Bytes handed out so far, counted a whole piece at a time. Public so that a test can compare
    // it with the full size and prove the reader went through to the end.
    std::streamsize m_nServed = 0;

protected:
    // The stream calls this when the current piece is used up. Each call loads the next piece in
    // the order head, fill, tail, and points the get area at it.
    int_type underflow() override {
        // Emptied first because an empty piece is the sign for the end. Were the old content kept,
        // the last piece would be served over and over.
        m_chunk.clear();
        // An empty head fails this test at once, so serving starts with the fill.
        if (m_nHeadDone < m_strHead.size()) {
            m_chunk = m_strHead.substr(m_nHeadDone);
            m_nHeadDone = m_strHead.size();
        } else if (m_nFill > 0) {
            // A fill of 64 MiB thus goes out in 16384 pieces of 4096 bytes; a count that is no
            // multiple of 4096 ends in a shorter piece.
            std::streamsize n = std::min<std::streamsize>(m_nFill, 4096);
            m_chunk.assign(static_cast<size_t>(n), m_cFill);
            m_nFill -= n;
        } else if (!m_bTailDone) {
            m_chunk = m_strTail;
            // Stays set, so further calls after the tail find nothing to load and give end of file
            // again.
            m_bTailDone = true;
        }
        // Reached with nothing left, and also when the tail is an empty string.
        if (m_chunk.empty())
            return traits_type::eof();
        m_nServed += static_cast<std::streamsize>(m_chunk.size());
        // The get area points into m_chunk itself, so the string must be a member and stay
        // untouched until the next call.
        setg(m_chunk.data(), m_chunk.data(), m_chunk.data() + m_chunk.size());
        // to_int_type goes through unsigned char, so a byte 0xFF is not mistaken for the
        // end-of-file value.
        return traits_type::to_int_type(m_chunk[0]);
    }

private:
    std::string m_strHead;
    size_t m_nHeadDone = 0;
    char m_cFill;
    // Fill bytes still to be served; it counts down to 0.
    std::streamsize m_nFill;
    std::string m_strTail;
    bool m_bTailDone = false;
    std::string m_chunk;
};

// Gives its text, then fails the way a file that vanishes under the reader
// does. The line the failure cuts short is not used: it may be half written.
class FailingBuf : public std::streambuf {
public:
    // The get area is set in the body, over the member and not the parameter, whose content has
    // been moved away by then. The whole text is available from the start, so underflow is first
    // called when it has been read through.
    explicit FailingBuf(std::string text) : m_strText(std::move(text)) {
        setg(m_strText.data(), m_strText.data(), m_strText.data() + m_strText.size());
    }

protected:
    // The standard input functions catch what a buffer throws and set badbit on the stream, unless
    // the stream is told to rethrow. This sets a failure apart from returning eof, which would be
    // a normal end.
    int_type underflow() override { throw std::ios_base::failure("device gone"); }

private:
    std::string m_strText;
};

} // namespace

// Each row goes through both entry points against the same dump, so file and stream loading cannot
// drift apart unnoticed.
TEST(MenuReader, GoldenTable) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DumpFile(c.input), c.dump);
        EXPECT_EQ(DumpStream(c.input), c.dump);
    }
}

// Ties the file in examples to kExample byte for byte, CR LF included: a change to either one has
// to be made in both.
TEST(MenuReader, ExampleFileIsTheWorkedExample) {
    std::string strPath = SourcePath("examples/menu.dat");
    std::ifstream in(strPath, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. Stream buffer iterators skip no white space, so line ends arrive as they are.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kExample);

    CDynamicMenu menu;
    ASSERT_TRUE(menu.LoadFromFile(strPath.c_str()));
    EXPECT_EQ(CMenuDumper::Dump(menu), kExampleDump);
}

// An empty value and a missing one differ: the first item has a bare "COMMENT", which gives "",
// while b has no attribute line at all and gives "NONE".
TEST(MenuReader, GettersTellEmptyFromNone) {
    TempFile file("ITEM \r\nCOMMENT\r\nFUNCTION x\r\nITEM b\r\n");
    CDynamicMenu menu;
    ASSERT_TRUE(menu.LoadFromFile(file.Path()));
    EXPECT_EQ(menu.GetItemName(0), "");
    EXPECT_EQ(menu.GetItemData(0), "");
    EXPECT_EQ(menu.GetItemFunction(0), "X");
    EXPECT_EQ(menu.GetItemName(1), "b");
    EXPECT_EQ(menu.GetItemData(1), "NONE");
    EXPECT_EQ(menu.GetItemFunction(1), "NONE");
    // Index 2 is one past the last item; the getter answers with an empty string, the same as for
    // an item whose name is empty.
    EXPECT_EQ(menu.GetItemName(2), "");
}

TEST(MenuReader, EveryLoadStartsAfresh) {
    TempFile file(kExample);
    CDynamicMenu menu;
    // Were anything left from the load before, the second round would show doubled nodes or
    // numbers that go on from 6.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(menu.LoadFromFile(file.Path()));
        EXPECT_EQ(CMenuDumper::Dump(menu), kExampleDump);
    }
    // The failed load comes after good ones, so the empty dump below shows that the old tree is
    // dropped even when nothing new is read.
    EXPECT_FALSE(menu.LoadFromFile((std::string(file.Path()) + ".missing").c_str()));
    EXPECT_EQ(CMenuDumper::Dump(menu), "next index -1\n");
}

// Only a regular file is read: a FIFO nobody writes to and a device that never
// ends would otherwise hold the reader up for good.
TEST(MenuReader, WhatIsNoRegularFileGivesFalseAndAnEmptyTree) {
    TempFile file(kExample);
    std::string strDir = std::filesystem::temp_directory_path().string();
    // The process id keeps test runs going on at the same time from using the same name; mkfifo
    // fails on a name that exists.
    std::string strFifo = strDir + "/kestro-menu-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    // The pointers for the directory and the FIFO belong to strDir and strFifo, which have to
    // outlive the loop. /dev/null must give false although it has no content, unlike an empty
    // regular file, which loads with true.
    const char* paths[] = {"/nonexistent/kestro/menu.dat",
                           "",
                           strDir.c_str(),
                           strFifo.c_str(),
                           "/dev/zero",
                           "/dev/null",
                           nullptr};
    for (const char* pszPath : paths) {
        SCOPED_TRACE(pszPath ? pszPath : "(null)");
        CDynamicMenu menu;
        // Filling the tree first gives the checks below their meaning: a fresh menu might be empty
        // without the failed load having cleared it.
        ASSERT_TRUE(menu.LoadFromFile(file.Path()));
        EXPECT_FALSE(menu.LoadFromFile(pszPath));
        EXPECT_TRUE(menu.m_Root.m_Children.empty());
        EXPECT_EQ(menu.m_nNextIndex, -1);
    }
    std::remove(strFifo.c_str());
}

// What is appended while the file is read is left for the next load.
TEST(MenuReader, AFileIsReadUpToItsSizeWhenOpened) {
    TempFile file("ITEM a\r\nFUNCTION NONE\r\n");
    CMenuLineReader reader;
    ASSERT_TRUE(reader.Open(file.Path()));
    // The temporary stream is flushed and closed at the end of this statement, so the added line
    // is in the file before the first ReadLine. It must come after Open, which is where the size
    // is taken.
    std::ofstream(file.Path(), std::ios::binary | std::ios::app) << "ITEM appended\r\n";
    std::vector<std::string> lines;
    while (reader.ReadLine())
        lines.emplace_back(reader.Line());
    EXPECT_EQ(lines, (std::vector<std::string>{"ITEM a", "FUNCTION NONE"}));
    // Stopping at the size noted on opening counts as a normal end: nothing more to read, and no
    // failure.
    EXPECT_FALSE(reader.More());
    EXPECT_FALSE(reader.ReadFailed());
}

// A file's lines are cut from blocks; wherever a block ends, in a line, in a
// CR LF pair or in an over-long line, they are the lines a stream gives.
TEST(MenuReader, LinesDoNotDependOnWhereBlocksEnd) {
    std::string text;
    // The added LF closes inputs that end without one, so that they do not run into the next row's
    // first line.
    for (const GoldenCase& c : kGolden)
        text += c.input + "\n";
    // Adds a line far over the limit, and one whose run of 1023 bytes fills the limit exactly with
    // two CRs and an LF behind it, so the cut and the line end meet.
    text += std::string(3000, 'y') + "\r\n" + std::string(1023, 'z') + "\r\r\n";
    TempFile file(text);
    // Number, text and cut flag are compared together, so a line split or lost at a block end
    // shows even if the text looks right.
    auto Lines = [](CMenuLineReader& reader) {
        std::vector<std::tuple<int, std::string, bool>> lines;
        while (reader.ReadLine())
            lines.emplace_back(reader.LineNumber(), reader.Line(), reader.LineCut());
        return lines;
    };
    std::istringstream in(text);
    CMenuLineReader streamed(in);
    auto expected = Lines(streamed);
    // Guards against a comparison of two short or empty lists, which would pass without testing
    // anything.
    ASSERT_GT(expected.size(), 100u);
    constexpr size_t kMin = CMenuLineReader::MIN_BLOCK_SIZE;
    // The sizes one and two bytes above the minimum shift the block ends against the text, so they
    // fall at other places in lines and CR LF pairs. The largest, 1 MiB, takes the whole text in
    // one block.
    for (size_t nBlock : {kMin, kMin + 1, kMin + 2, size_t{1500}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(nBlock);
        CMenuLineReader reader(nBlock);
        ASSERT_TRUE(reader.Open(file.Path()));
        EXPECT_EQ(Lines(reader), expected);
    }
}

// Levels past the bound make no node: their content goes to the deepest real branch. Their
// END_BRANCH lines still count, so with kMax + 2 open the first two closings only undo the
// flattened levels, and the third closes branch kMax, which leaves the next item at depth kMax -
// 1.
TEST(MenuReader, NestingBeyondTheBoundIsFlattened) {
    constexpr int kMax = CDynamicMenu::MAX_BRANCH_DEPTH;
    struct Case {
        int nOpen, nClose;
        int nDepth;      // depth of the chain of branches
        int nAfterDepth; // where the item after the closing lines lands
    } cases[] = {
        {kMax, kMax, kMax, 0},         // the bound itself: nothing flattened
        {kMax + 2, kMax + 2, kMax, 0}, // flattened levels still balance
        {kMax + 2, 3, kMax, kMax - 1}, // the two flattened levels and one real
        {kMax + 2, 2, kMax, kMax},     // only the flattened levels closed
        {100000, 100000, kMax, 0},
        {100000, 0, kMax, kMax}, // nothing closed: all end at end of file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nOpen) + " open, " + std::to_string(c.nClose) + " closed");
        std::istringstream in(NestedBranches(c.nOpen, c.nClose));
        CDynamicMenu menu;
        menu.LoadFromStream(in);

        CMenuBranch* pDeepest = nullptr;
        ASSERT_EQ(BranchChainDepth(&menu.m_Root, &pDeepest), c.nDepth);
        // Names equal levels, so this shows that the outer branches are the ones kept.
        EXPECT_EQ(pDeepest->GetName(), std::to_string(c.nDepth));
        ASSERT_FALSE(pDeepest->m_Children.empty());
        EXPECT_EQ(pDeepest->m_Children.front()->GetName(), "bottom");
        // Two items were numbered, 0 and 1; flattened levels use up no index.
        EXPECT_EQ(menu.m_nNextIndex, 1);

        CMenuBranch* pBranch = &menu.m_Root;
        // The first child on the way down is a branch because nAfterDepth never exceeds the depth
        // of the chain, and a nested branch is opened before anything else is added at its level.
        // The item sought is then the last child.
        for (int i = 0; i < c.nAfterDepth; ++i)
            pBranch = static_cast<CMenuBranch*>(pBranch->m_Children.front());
        EXPECT_EQ(pBranch->m_Children.back()->GetName(), "after");
        EXPECT_EQ(menu.GetItemName(1), "after");
    }
}

TEST(MenuReader, HugeLineIsPassedOverWithoutHoldingIt) {
    // 64 MiB without a line end; the reader keeps 1023 bytes of it.
    constexpr std::streamsize kFill = 64 << 20;
    GeneratedBuf buf("SEPARATOR\nITEM ", 'x', kFill, "ITEM lost\nITEM after\n");
    std::istream in(&buf);
    CDynamicMenu menu;
    menu.LoadFromStream(in);
    // The head is 15 bytes and the tail 21, so the whole input was drawn: the rest of the long
    // line has to be read to find its end.
    EXPECT_EQ(buf.m_nServed, kFill + 15 + 21);
    // "ITEM lost" stands before the first LF after the fill, so it belongs to the cut line and
    // vanishes. "ITEM after" is the next line and is consumed as the attribute line of the long
    // item, which leaves one item, index 0.
    EXPECT_EQ(CMenuDumper::Dump(menu),
              "SEPARATOR -1 name=\"NONE\" data=\"NONE\" function=\"NONE\"\n"
              "ITEM 0 name=\"" +
                  std::string(1018, 'x') +
                  "\" data=\"NONE\" function=\"NONE\"\n"
                  "next index 0\n");
}

TEST(MenuReader, ReadFailureEndsTheLoadWithATreeOfWhatWasRead) {
    // The text breaks off inside "ITEM b", with no line end. At a normal end of file that line
    // would count, as the table shows; here it is dropped, while item a and the open branch B
    // stay.
    FailingBuf buf("ITEM a\r\nFUNCTION f\r\nBEGIN_BRANCH\r\nBRANCH_NAME B\r\nITEM b");
    std::istream in(&buf);
    CDynamicMenu menu;
    menu.LoadFromStream(in);
    // Shows that the load ended by the failure and not by an ordinary end of file.
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(CMenuDumper::Dump(menu), R"(ITEM 0 name="a" data="NONE" function="F"
BRANCH -1 name="B" data="NONE" function="NONE"
next index 0
)");
}
