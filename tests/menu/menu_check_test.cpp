// The checker: a table of small broken files and the findings each gives as
// (line, kind), the files that give none, the tool's output and exit status,
// and that the tree read while checking is the tree the tray menu reads.
#include "menu/check/menu_checker.h"
#include "menu/check/menu_dumper.h"
#include "menu/dynamic_menu.h"
#include "menu/menu_file_trust.h"
#include "tests/support/run_tool.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using Found = std::vector<std::pair<int, std::string>>;

// Writes the bytes to a file, checks it and reduces each finding to its line and kind, in the
// checker's own order, so comparing two results also compares the order. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
Found Check(std::string_view bytes) {
    TempFile file(bytes);
    CMenuChecker checker;
    CDynamicMenu menu;
    EXPECT_TRUE(checker.Check(file.Path(), menu));
    Found found;
    for (const CMenuChecker::Finding& finding : checker.Findings())
        found.emplace_back(finding.nLine, finding.strKind);
    return found;
}

// A file that cannot be opened gives an empty string and no failure, so a caller must test what it
// gets. Binary mode keeps each CR, which the menu files' line ends depend on.
std::string ReadAll(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BrokenCase {
    const char* name;
    // A string and not a char pointer, so that the row with a NUL byte keeps what follows it; that
    // row needs the s suffix for the same reason.
    std::string input;
    Found found;
};

const BrokenCase kBroken[] = {
    {"an item swallows the next ITEM",
     "ITEM a\r\nITEM b\r\nFUNCTION NONE\r\n",
     {{2, "swallowed"}, {3, "orphan"}}},
    {"an item swallows a SEPARATOR", "ITEM a\r\nSEPARATOR\r\n", {{2, "swallowed"}}},
    {"a swallowed END_BRANCH leaves its submenu open",
     "BEGIN_BRANCH\r\nBRANCH_NAME B\r\nITEM a\r\nEND_BRANCH\r\n",
     {{1, "unclosed"}, {4, "swallowed"}}},
    {"COMMENT without FUNCTION swallows an element",
     "ITEM a\r\nCOMMENT d\r\nBEGIN_BRANCH\r\nBRANCH_NAME B\r\nEND_BRANCH\r\n",
     {{3, "swallowed"}, {4, "orphan"}, {5, "stray-end"}}},
    {"COMMENT without FUNCTION swallows a plain line",
     "ITEM a\r\nCOMMENT d\r\nnote\r\n",
     {{3, "comment-no-function"}}},
    {"BEGIN_BRANCH without a name line",
     "BEGIN_BRANCH\r\nITEM lost\r\nFUNCTION NONE\r\nEND_BRANCH\r\n",
     {{2, "branch-name"}, {3, "orphan"}}},
    {"END_BRANCH right after BEGIN_BRANCH is its name line",
     "BEGIN_BRANCH\r\nEND_BRANCH\r\nSEPARATOR\r\n",
     {{1, "unclosed"}, {2, "branch-name"}}},
    {"an attribute line with neither keyword", "ITEM a\r\nFUNCTON SHOW_FONT\r\n", {{2, "dropped"}}},
    {"function words that are none of the seven",
     "ITEM a\r\nFUNCTION show_fnt\r\nITEM b\r\nFUNCTION  SHOW_FONT\r\n"
     "ITEM c\r\nFUNCTION SHOW_FONT \r\nITEM d\r\nFUNCTION\r\n",
     {{2, "function-word"}, {4, "function-word"}, {6, "function-word"}, {8, "function-word"}}},
    {"function words that are nearly RUN or OPEN",
     "ITEM a\r\nFUNCTION RUNX\r\nITEM b\r\nFUNCTION OPEN \r\nITEM c\r\nFUNCTION OPNE\r\n",
     {{2, "function-word"}, {4, "function-word"}, {6, "function-word"}}},
    {"ITEM lines indented with spaces or without a space",
     "  ITEM Fonts\r\nFUNCTION NONE\r\nITEM\r\n\r\n\tITEM tabbed\r\n\r\n",
     {{1, "item-indented"}, {3, "item-no-space"}}},
    {"a keyword in front of a comment mark",
     "BEGIN_BRANCH\r\nBRANCH_NAME B\r\nEND_BRANCH // end\r\nITEM C# notes\r\n"
     "// ITEM commented out on purpose\r\n",
     {{1, "unclosed"}, {3, "comment-hides"}, {4, "comment-hides"}}},
    {"keywords inside longer words",
     "ITEMS x\r\nFUNCTION NONE\r\nSEPARATORS\r\nITEM a\r\nFUNCTIONshow_font\r\n",
     {{1, "keyword-in-word"},
      {3, "keyword-in-word"},
      {5, "keyword-in-word"},
      {5, "function-word"}}},
    {"lines without a keyword",
     "Item lower\r\nITME x\r\nhello\r\n   \r\n\r\n",
     {{1, "no-keyword"}, {2, "no-keyword"}, {3, "no-keyword"}}},
    {"attribute lines outside an item",
     "BRANCH_NAME x\r\nCOMMENT y\r\nFUNCTION z\r\n",
     {{1, "orphan"}, {2, "orphan"}, {3, "orphan"}}},
    {"END_BRANCH outside any submenu", "SEPARATOR\r\nEND_BRANCH\r\n", {{2, "stray-end"}}},
    {"submenus open at the end of the file name their lines",
     "BEGIN_BRANCH\r\nBRANCH_NAME A\r\nBEGIN_BRANCH\r\nBRANCH_NAME B\r\n",
     {{1, "unclosed"}, {3, "unclosed"}}},
    {"a long line", "ITEM " + std::string(1019, 'x') + "\r\nFUNCTION NONE\r\n", {{1, "long-line"}}},
    {"the longest line that is kept whole", "ITEM " + std::string(1018, 'x') + "\r\n\r\n", {}},
    {"bare CR line ends make one line", "ITEM a\rFUNCTION NONE\rSEPARATOR\r", {{1, "bare-cr"}}},
    {"a NUL byte", "ITEM a\0b\r\nFUNCTION NONE\r\n"s, {{1, "nul"}}},
    {"invalid UTF-8 in shown texts",
     "ITEM caf\xe9\r\nCOMMENT \xc3\x28\r\nFUNCTION NONE\r\nBEGIN_BRANCH\r\nBRANCH_NAME "
     "\xed\xa0\x80\r\n"
     "END_BRANCH\r\nITEM caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\xb0\r\nFUNCTION NONE\r\n",
     {{1, "utf8"}, {2, "utf8"}, {5, "utf8"}}},
};

// Items numbered 0 to nItems - 1, each on two lines.
std::string Items(int nItems) {
    std::string text;
    for (int i = 0; i < nItems; ++i)
        text += "ITEM " + std::to_string(i) + "\r\nFUNCTION NONE\r\n";
    return text;
}

std::string Nested(int nDepth) {
    std::string text;
    for (int i = 0; i < nDepth; ++i)
        text += "BEGIN_BRANCH\r\nBRANCH_NAME " + std::to_string(i) + "\r\n";
    for (int i = 0; i < nDepth; ++i)
        text += "END_BRANCH\r\n";
    return text;
}

// strArgs holds the whole argument list, split at blanks, so a path that may hold a blank goes
// through Quote first, and an empty string runs the tool with no argument.
RunResult RunCheck(const std::string& strArgs) {
    return RunTool(KESTRO_MENU_CHECK, strArgs);
}

std::string Quote(const std::string& strPath) {
    return "'" + strPath + "'";
}

// Files made of keyword-heavy lines in random order, so that every trap
// turns up among them: swallowed lines, open submenus, stray ends, comments.
std::string GeneratedFile(std::mt19937& random) {
    static const char* const kLines[] = {
        "ITEM a",          "ITEM",          "  ITEM b",
        "COMMENT c",       "COMMENT",       "FUNCTION show_font",
        "FUNCTION  x",     "FUNCTION",      "SEPARATOR",
        "BEGIN_BRANCH",    "BRANCH_NAME n", "END_BRANCH",
        "END_BRANCH // e", "// note",       "# note",
        "ITEM C# d",       "plain",         "",
        "ITEMS",           "\xff\xfe",
    };
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n"};
    std::uniform_int_distribution<size_t> line(0, std::size(kLines) - 1);
    std::uniform_int_distribution<int> end(0, 9);
    std::uniform_int_distribution<int> count(0, 80);
    std::string text;
    for (int i = count(random); i > 0; --i) {
        text += kLines[line(random)];
        int nEnd = end(random);
        // Draws 0 to 6 give CR LF, 7 gives LF, 8 a bare CR and 9 CR CR LF, so about seven lines in
        // ten end as the format asks and the rest test the splitting into lines.
        text += kEnds[nEnd < 7 ? 0 : nEnd - 6];
    }
    // A fresh draw, which is 0 for about one file in 81. The run of 1500 bytes is longer than a
    // line that is kept whole, and it has no line end, so the file also stops in the middle of a
    // line.
    if (count(random) == 0)
        text += std::string(1500, 'x');
    return text;
}

// The tree that LoadFromFile reads, the tree read while checking and the tree
// read from a stream of the same bytes.
void ExpectOneTree(const std::string& bytes) {
    // A failed ASSERT leaves only this function, not the test that called it, so the files after
    // this one are still compared.
    TempFile file(bytes);
    CDynamicMenu plain;
    ASSERT_TRUE(plain.LoadFromFile(file.Path()));
    std::string dump = CMenuDumper::Dump(plain);

    CMenuChecker checker;
    CDynamicMenu checked;
    ASSERT_TRUE(checker.Check(file.Path(), checked));
    EXPECT_EQ(CMenuDumper::Dump(checked), dump);

    std::istringstream in(bytes);
    CDynamicMenu streamed;
    streamed.LoadFromStream(in);
    EXPECT_EQ(CMenuDumper::Dump(streamed), dump);
}

} // namespace

TEST(MenuChecker, BrokenFilesGiveTheirFindings) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.input), c.found);
    }
}

// A checker that keeps only the first few findings keeps those the whole
// list starts with, in its order, and counts them all: findings that are
// added late but stand early (an unclosed submenu, items past the routed
// ones) included.
TEST(MenuChecker, KeepingFewFindingsKeepsTheFirstByLineAndCountsAll) {
    std::vector<std::string> inputs;
    for (const BrokenCase& c : kBroken)
        inputs.emplace_back(c.input);
    inputs.push_back("BEGIN_BRANCH\nBRANCH_NAME Open\nHello\nHello\n");
    inputs.push_back(Items(104) + "Hello\n" + Items(3));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 60));
        const Found all = Check(input);
        for (std::size_t nKeep : {0u, 1u, 2u}) {
            TempFile file(input);
            CMenuChecker checker(nKeep);
            CDynamicMenu menu;
            ASSERT_TRUE(checker.Check(file.Path(), menu));
            Found kept;
            for (const CMenuChecker::Finding& finding : checker.Findings())
                kept.emplace_back(finding.nLine, finding.strKind);
            // Without the min, an input with one finding and nKeep 2 would take an iterator past
            // the end of all.
            EXPECT_EQ(kept, Found(all.begin(), all.begin() + std::min(nKeep, all.size())));
            EXPECT_EQ(checker.FindingCount(), all.size());
        }
    }
}

TEST(MenuChecker, LimitsOfNumberingAndNesting) {
    EXPECT_EQ(Check(Items(101)), Found{});
    EXPECT_EQ(Check(Items(104)), (Found{{203, "unrouted"}}));
    EXPECT_EQ(Check(Nested(CDynamicMenu::MAX_BRANCH_DEPTH)), Found{});
    EXPECT_EQ(Check(Nested(CDynamicMenu::MAX_BRANCH_DEPTH + 2)),
              (Found{{129, "too-deep"}, {131, "too-deep"}}));
}

// Past a bound the reader stops, and where is the last finding, kept even by
// a checker that keeps few and named before the first: what follows is
// missing from the menu. A submenu still open there is no finding, as what
// would close it is not read.
TEST(MenuChecker, WhereReadingStoppedAtABoundIsTheLastFindingAndTheHeadline) {
    // The expected lines follow these constants, but the messages below spell out 200000, 10000
    // and 16 MiB, so changing a bound means changing them too.
    const int nEntries = CDynamicMenu::MAX_ENTRIES;
    const int nBranches = CDynamicMenu::MAX_BRANCHES;
    std::string separators;
    for (int i = 0; i < nEntries; ++i)
        separators += "SEPARATOR\n";
    std::string submenus;
    for (int i = 0; i <= nBranches; ++i)
        submenus += "BEGIN_BRANCH\nBRANCH_NAME s\nEND_BRANCH\n";
    const struct {
        const char* name;
        std::string input;
        Found found;
        std::string message;
    } cases[] = {
        {"entries",
         "BEGIN_BRANCH\r\nBRANCH_NAME Open\r\nHello\r\n" + separators,
         {{3, "no-keyword"}, {nEntries + 3, "too-large"}},
         "reading stopped here: the menu already holds 200000 entries (items, separators and "
         "submenus), as many as a menu may hold, so this line and everything after it are left "
         "out of the menu; keep the file to 200000 entries"},
        {"submenus",
         submenus,
         {{3 * nBranches + 1, "too-large"}},
         "reading stopped here: the menu already holds 10000 submenus, as many as a menu may "
         "hold, so this line and everything after it are left out of the menu; keep the file to "
         "10000 submenus"},
        {"bytes",
         "ITEM a\nHello\n" + std::string(CMenuLineReader::MAX_FILE_BYTES, '#'),
         {{2, "dropped"}, {3, "too-large"}},
         "reading stopped here: the file is larger than 16 MiB, as much as is read of a menu "
         "file, so this line and everything after it are left out of the menu; keep the file "
         "smaller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.input), c.found);
        TempFile file(c.input);
        CMenuChecker checker(1);
        CDynamicMenu menu;
        ASSERT_TRUE(checker.Check(file.Path(), menu));
        // One finding is kept by the checker's own limit, and the one about stopping comes on top
        // of it. The submenus case has no other finding, so its list holds just one.
        EXPECT_EQ(checker.Findings().size(), std::min<std::size_t>(c.found.size(), 2));
        EXPECT_EQ(checker.FindingCount(), c.found.size());
        // Fatal on null, as the next lines read through the pointer.
        ASSERT_NE(checker.Headline(), nullptr);
        EXPECT_EQ(checker.Headline()->nLine, c.found.back().first);
        EXPECT_EQ(checker.Headline()->strMessage, c.message);
    }
}

TEST(MenuChecker, WellWrittenFilesGiveNoFinding) {
    std::string example = ReadAll(SourcePath("examples/menu.dat"));
    // ReadAll gives an empty string for a file it cannot open, and an empty file has no findings,
    // so without this line a missing example would pass.
    ASSERT_FALSE(example.empty());
    std::string lf;
    for (char c : example) {
        if (c != '\r')
            lf += c;
    }
    for (
        const std::string& bytes :
        {example, lf, ""s, "// only a note\r\n\r\n"s,
         "ITEM Tabbed\r\n\tCOMMENT  indented  \r\n\tFUNCTION message_box\r\nITEM Plain\r\n\r\n"s}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Check(bytes), Found{});
    }
}

// The README shows a broken file and what the checker prints for it; each
// line of the file there ends with CR LF, as the format asks.
TEST(MenuChecker, TheReadmeExampleIsWhatItPrints) {
    std::string readme = ReadAll(SourcePath("README.md"));
    size_t nAt = readme.find("### Checking a file");
    ASSERT_NE(nAt, std::string::npos);
    std::vector<std::string> blocks;
    for (int i = 0; i < 2; ++i) {
        // A fence counts only when nothing follows its backticks on the line. If the opening one
        // named a language, this search would pass over it and take the closing one for the start
        // of the block.
        size_t nBegin = readme.find("```\n", nAt);
        size_t nEnd = readme.find("```\n", nBegin + 4);
        ASSERT_NE(nEnd, std::string::npos);
        // The fence with its line end is 4 bytes, so the block begins after it and keeps its own
        // last line end, which the report has too.
        blocks.push_back(readme.substr(nBegin + 4, nEnd - nBegin - 4));
        nAt = nEnd + 4;
    }
    std::string file;
    for (char c : blocks[0])
        file += c == '\n' ? "\r\n"s : std::string(1, c);
    TempFile temp(file);
    CMenuChecker checker;
    CDynamicMenu menu;
    checker.Check(temp.Path(), menu);
    // The name given here is what the report prints in front of each finding, so the README can
    // show broken.dat whatever the temporary file is called.
    EXPECT_EQ(checker.Report("broken.dat"), blocks[1]);
}

TEST(MenuCheckTool, PrintsFindingsAndASummary) {
    TempFile file("ITEM a\r\nITEM b\r\n");
    RunResult r = RunCheck(Quote(file.Path()));
    std::string path = file.Path();
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.out, path +
                         ":2: warning: this line is taken as the attribute line of the item on "
                         "line 1: this ITEM is lost; give that item a FUNCTION line first "
                         "(FUNCTION NONE for none) [swallowed]\n" +
                         path + ": 1 warning; 1 item, 0 submenus\n");
}

// A file of 2 GiB, nearly all a hole: one line of NUL bytes without end.
TEST(MenuCheckTool, PrintsWhereReadingStoppedInAFileFarOverTheBound) {
    TempFile file("ITEM a\r\nFUNCTION NONE\r\n");
    // Growing a file this way adds bytes that read as zero without writing them. The 2 is an off_t
    // because 2 << 30 is 2147483648, one more than a 32-bit int holds.
    ASSERT_EQ(truncate(file.Path(), off_t{2} << 30), 0);
    RunResult r = RunCheck(Quote(file.Path()));
    std::string path = file.Path();
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.out, path +
                         ":3: warning: reading stopped here: the file is larger than 16 MiB, as "
                         "much as is read of a menu file, so this line and everything after it "
                         "are left out of the menu; keep the file smaller [too-large]\n" +
                         path + ": 1 warning; 1 item, 0 submenus\n");
}

TEST(MenuCheckTool, ExitStatusIsTheWorstOfItsFiles) {
    // A copy of the worked example: its RUN and OPEN items are judged by
    // where the file stands, and a checkout may stand in a folder others
    // can write.
    const TempFile exampleCopy(ReadAll(SourcePath("examples/menu.dat")));
    std::string example = exampleCopy.Path();
    TempFile broken("ITEM a\r\nSEPARATOR\r\n");
    std::string dir = std::filesystem::temp_directory_path().string();
    std::string fifo = dir + "/kestro-check-fifo-" + std::to_string(getpid());
    // Opening a FIFO to read normally waits for a writer, and there is none here, so a tool that
    // just opened the path would hang instead of reporting it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args;
        int nExit;
        std::string reason; // on the last line of the output
    } cases[] = {
        {Quote(example), 0, ": no findings; 7 items, 2 submenus\n"},
        {Quote(example) + " " + Quote(broken.Path()), 1, ": 1 warning; 1 item, 0 submenus\n"},
        {Quote(broken.Path()) + " /nonexistent/menu.dat", 2,
         "/nonexistent/menu.dat: error: cannot be read: no such file\n"},
        {Quote(dir), 2, ": error: cannot be read: it is a directory\n"},
        {Quote(fifo), 2, ": error: cannot be read: it is not a regular file"},
        {"/dev/zero", 2, ": error: cannot be read: it is not a regular file"},
        {"", 2, "usage: kestro-menu-check FILE...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = RunCheck(c.args);
        EXPECT_EQ(r.nExit, c.nExit);
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    }
    // No ASSERT stands between making the FIFO and this line, so it is removed even when a row
    // fails.
    std::remove(fifo.c_str());
}

TEST(MenuCheckTool, AFileWithoutReadPermissionCannotBeRead) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFile file("ITEM a\r\n");
    ASSERT_EQ(chmod(file.Path(), 0), 0);
    RunResult r = RunCheck(Quote(file.Path()));
    EXPECT_EQ(r.nExit, 2);
    EXPECT_EQ(r.out, std::string(file.Path()) + ": error: cannot be read: permission denied\n");
}

TEST(MenuChecker, ReadsTheTreeTheMenuReads) {
    int nSeeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("fuzz/seeds/menu"))) {
        SCOPED_TRACE(entry.path().string());
        ExpectOneTree(ReadAll(entry.path().string()));
        ++nSeeds;
    }
    // An empty folder would let the loop pass without comparing anything.
    EXPECT_GT(nSeeds, 0);

    // The fixed seed gives the same files on each run with one standard library; another library's
    // distributions may draw others. All 300 files come from this one generator, so a change to
    // kLines or to a draw changes the files after it too.
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) {
        std::string bytes = GeneratedFile(random);
        SCOPED_TRACE(CMenuDumper::Escape(bytes));
        ExpectOneTree(bytes);
    }
}

namespace {

// Items that start something are checked against the checker's environment:
// a home folder of the test's own, whose bin/ holds a program that runs
// (tool) and a file that does not (notes), and a PATH of that bin/ alone.
class StartingItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestro-check-home-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X, so it needs the string's own
        // buffer. m_home is set only once this worked, so TearDown never removes a path made from
        // the bare pattern.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        std::filesystem::create_directory(m_home + "/bin");
        std::ofstream(m_home + "/bin/tool") << "#!/bin/sh\n";
        std::ofstream(m_home + "/bin/notes") << "notes\n";
        // The modes are set outright because what a new file gets depends on the umask. Only tool
        // may be run; notes lies on PATH too, which tells a program that is found but cannot be
        // run from one that is not found.
        ASSERT_EQ(chmod((m_home + "/bin/tool").c_str(), 0755), 0);
        ASSERT_EQ(chmod((m_home + "/bin/notes").c_str(), 0644), 0);
        Save("PATH", m_path);
        Save("HOME", m_oldHome);
        // With no system folder on PATH, a name such as nosuch cannot turn up by chance, and the
        // row that runs sh has to give its full path.
        setenv("PATH", (m_home + "/bin").c_str(), 1);
        setenv("HOME", m_home.c_str(), 1);

        // The files checked lie in the temporary folder, like every other
        // file of these tests: there they must be trusted.
        TempFile probe("");
        const CMenuFileTrust trust = CMenuFileTrust::Judge(probe.Path());
        // In a folder that others can change, each file with a RUN or OPEN item would give one
        // more finding, unsafe-file, and the tables would fail for no fault of the checker.
        // TearDown still runs after a skip here and puts the environment back.
        if (!trust.IsTrusted()) {
            GTEST_SKIP() << "the temporary folder is not trusted: " << trust.Describe();
        }
    }

    void TearDown() override {
        Restore("PATH", m_path);
        Restore("HOME", m_oldHome);
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
    }

    struct Saved {
        // Tells a variable that was not set from one set to an empty string; Restore unsets the
        // first and sets the second.
        bool bSet = false;
        std::string value;
    };

    static void Save(const char* name, Saved& saved) {
        const char* value = std::getenv(name);
        // The value is copied, as the pointer from getenv may not outlive a later setenv, and a
        // null pointer must not reach the string.
        saved = {value != nullptr, value ? value : ""};
    }

    static void Restore(const char* name, const Saved& saved) {
        if (saved.bSet)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_home;
    Saved m_path;
    Saved m_oldHome;
};

// Each row: items, each on three lines (ITEM, COMMENT, FUNCTION) unless the
// row says otherwise, and the findings.
const BrokenCase kStarting[] = {
    {"RUN and OPEN items that can start what they name",
     "ITEM a\r\nCOMMENT tool --flag \"two words\"\r\nFUNCTION RUN\r\n"
     "ITEM b\r\nCOMMENT ~/x.txt\r\nFUNCTION OPEN\r\n"
     "ITEM c\r\nCOMMENT https://example.org\r\nFUNCTION open\r\n"
     "ITEM d\r\nCOMMENT /bin/sh -c 'exit 0'\r\nFUNCTION run\r\n"
     "ITEM e\r\nCOMMENT ~/bin/tool\r\nFUNCTION RUN\r\n"
     "ITEM f\r\nCOMMENT bin/tool\r\nFUNCTION RUN\r\n"
     "ITEM g\r\nCOMMENT \"tool\" \"a \\\" b\"\r\nFUNCTION RUN\r\n"
     "ITEM h\r\nCOMMENT ~\r\nFUNCTION OPEN\r\n",
     {}},
    {"RUN and OPEN items without data",
     "ITEM a\r\nFUNCTION RUN\r\n"
     "ITEM b\r\nCOMMENT\r\nFUNCTION RUN\r\n"
     "ITEM c\r\nCOMMENT NONE\r\nFUNCTION OPEN\r\n"
     "ITEM d\r\nCOMMENT   \r\nFUNCTION OPEN\r\n"
     "ITEM e\r\nCOMMENT \v\r\nFUNCTION RUN\r\n",
     {{1, "no-data"}, {4, "no-data"}, {7, "no-data"}, {10, "no-data"}, {13, "no-data"}}},
    {"a quote left open",
     "ITEM a\r\nCOMMENT tool \"open\r\nFUNCTION RUN\r\n"
     "ITEM b\r\nCOMMENT tool \"a \\\"\r\nFUNCTION RUN\r\n",
     {{2, "open-quote"}, {5, "open-quote"}}},
    {"programs that cannot be started",
     "ITEM a\r\nCOMMENT nosuch --flag\r\nFUNCTION RUN\r\n"
     "ITEM b\r\nCOMMENT notes\r\nFUNCTION RUN\r\n"
     "ITEM c\r\nCOMMENT /nonexistent/tool\r\nFUNCTION RUN\r\n"
     "ITEM d\r\nCOMMENT ~/bin/notes\r\nFUNCTION RUN\r\n"
     "ITEM e\r\nCOMMENT ~/bin\r\nFUNCTION RUN\r\n"
     "ITEM f\r\nCOMMENT bin/nosuch\r\nFUNCTION RUN\r\n"
     "ITEM g\r\nCOMMENT nosuch\r\nFUNCTION RUN\r\n",
     {{2, "no-program"},
      {5, "no-program"},
      {8, "no-program"},
      {11, "no-program"},
      {14, "no-program"},
      {17, "no-program"},
      {20, "no-program"}}},
    {"OPEN paths that are relative",
     "ITEM a\r\nCOMMENT docs/a.pdf\r\nFUNCTION OPEN\r\n"
     "ITEM b\r\nCOMMENT  ~/x.txt\r\nFUNCTION OPEN\r\n"
     "ITEM c\r\nCOMMENT ./x\r\nFUNCTION OPEN\r\n"
     "ITEM d\r\nCOMMENT 1http:x\r\nFUNCTION OPEN\r\n"
     "ITEM e\r\nCOMMENT file:///etc/hosts\r\nFUNCTION OPEN\r\n"
     "ITEM f\r\nCOMMENT mailto:a@example.org\r\nFUNCTION OPEN\r\n"
     "ITEM g\r\nCOMMENT svn+ssh://host/x\r\nFUNCTION OPEN\r\n"
     "ITEM h\r\nCOMMENT http_x:y\r\nFUNCTION OPEN\r\n",
     {{2, "relative-path"},
      {5, "relative-path"},
      {8, "relative-path"},
      {11, "relative-path"},
      {23, "relative-path"}}},
    {"the data of the seven words is none of this",
     "ITEM a\r\nCOMMENT nosuch \"\r\nFUNCTION MESSAGE_BOX\r\nITEM b\r\nFUNCTION NONE\r\n",
     {}},
};

// The command lines of items named 0, 1, 2, ..., each starting a program
// that is nowhere.
std::string MissingPrograms(std::size_t nPrograms) {
    std::string text;
    for (std::size_t i = 0; i < nPrograms; ++i)
        text += "ITEM " + std::to_string(i) + "\r\nCOMMENT nosuch" + std::to_string(i) +
                "\r\nFUNCTION RUN\r\n";
    return text;
}

} // namespace

TEST_F(StartingItemsTest, ItemsThatCannotStartWhatTheyNameGiveTheirFindings) {
    for (const BrokenCase& c : kStarting) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.input), c.found);
    }
}

// A program is looked up once however many items start it, and only so many
// are looked up in one file.
TEST_F(StartingItemsTest, ProgramsAreLookedUpOnlySoManyTimesAFile) {
    // nosuch0 and nosuch1 come twice each, and the repeats give findings too: the answer of a
    // lookup is used again, not dropped.
    const std::string twice = MissingPrograms(2) + MissingPrograms(2);
    EXPECT_EQ(Check(twice),
              (Found{{2, "no-program"}, {5, "no-program"}, {8, "no-program"}, {11, "no-program"}}));
    const std::size_t nMax = CMenuChecker::MAX_PROGRAM_LOOKUPS;
    // The first nMax programs are looked up and reported, the next 3 are past the limit and give
    // nothing, and the last item names nosuch0 again, whose answer is already known. That makes
    // nMax + 1 findings, the last on the command line of item nMax + 3.
    const Found found = Check(MissingPrograms(nMax + 3) + MissingPrograms(1));
    EXPECT_EQ(found.size(), nMax + 1);
    EXPECT_EQ(found.back(),
              (std::pair<int, std::string>{static_cast<int>(nMax + 3) * 3 + 2, "no-program"}));
}

// Who else can change the file counts only for a file that has an item to
// start something, and then once, on the first such item.
TEST_F(StartingItemsTest, AFileOthersCanChangeIsOneFindingWhenItStartsSomething) {
    const std::string starting = "ITEM Fonts\r\nFUNCTION SHOW_FONT\r\n"
                                 "ITEM Term\r\nCOMMENT tool\r\nFUNCTION RUN\r\n"
                                 "ITEM Home\r\nCOMMENT ~\r\nFUNCTION OPEN\r\n";
    TempFile file(starting);
    ASSERT_EQ(chmod(file.Path(), 0666), 0);
    CMenuChecker checker;
    CDynamicMenu menu;
    ASSERT_TRUE(checker.Check(file.Path(), menu));
    // Fatal because the next lines index the list. The tool and the home folder both exist, so
    // nothing but the file's mode is left to report.
    ASSERT_EQ(checker.Findings().size(), 1u);
    EXPECT_EQ(checker.Findings()[0].nLine, 3);
    EXPECT_EQ(checker.Findings()[0].strKind, "unsafe-file");

    TempFile seven("ITEM Fonts\r\nFUNCTION SHOW_FONT\r\nITEM Hello\r\nCOMMENT hi\r\n"
                   "FUNCTION MESSAGE_BOX\r\nITEM Who\r\nFUNCTION AUTHORS\r\n");
    ASSERT_EQ(chmod(seven.Path(), 0666), 0);
    CMenuChecker quiet;
    ASSERT_TRUE(quiet.Check(seven.Path(), menu));
    EXPECT_TRUE(quiet.Findings().empty());
}

// The words of each finding, as the tool prints them.
TEST_F(StartingItemsTest, TheFindingsSayWhatIsWrongAndWhatToWrite) {
    TempFile file("ITEM a\r\nFUNCTION RUN\r\n"
                  "ITEM b\r\nCOMMENT NONE\r\nFUNCTION OPEN\r\n"
                  "ITEM c\r\nCOMMENT tool \"open\r\nFUNCTION RUN\r\n"
                  "ITEM d\r\nCOMMENT nosuch\r\nFUNCTION RUN\r\n"
                  "ITEM e\r\nCOMMENT ~/bin/notes\r\nFUNCTION RUN\r\n"
                  "ITEM f\r\nCOMMENT notes\r\nFUNCTION RUN\r\n"
                  "ITEM g\r\nCOMMENT docs/a.pdf\r\nFUNCTION OPEN\r\n"
                  "ITEM h\r\nCOMMENT  ~/a.pdf\r\nFUNCTION OPEN\r\n"
                  "ITEM i\r\nFUNCTION RUNX\r\n");
    ASSERT_EQ(chmod(file.Path(), 0664), 0);
    CMenuChecker checker;
    CDynamicMenu menu;
    ASSERT_TRUE(checker.Check(file.Path(), menu));
    const std::string notes = m_home + "/bin/notes";
    EXPECT_EQ(
        checker.Report("menu.dat"),
        "menu.dat:1: warning: the RUN item has no COMMENT line, so it has no command line and "
        "runs nothing; write it on a COMMENT line right after the ITEM line, such as 'COMMENT "
        "x-terminal-emulator' [no-data]\n"
        "menu.dat:1: warning: RUN and OPEN items start nothing from this file, as others can "
        "change it: the file " +
            std::filesystem::path(file.Path()).lexically_normal().string() +
            " can be written by its group (mode 0664); make the file and every folder above it "
            "yours or root's, and writable by no one else (chmod go-w) [unsafe-file]\n"
            "menu.dat:4: warning: the OPEN item's COMMENT is NONE, which is no path or "
            "address, so it opens nothing; write its path or address after COMMENT, such as "
            "'COMMENT ~/notes.txt' or 'COMMENT https://example.org' [no-data]\n"
            "menu.dat:7: warning: the command line has a double quote left open at byte 6, so "
            "the RUN item runs nothing; close it with another '\"' (write \\\" for a quote "
            "inside quotes) [open-quote]\n"
            "menu.dat:10: warning: the program 'nosuch' is in no folder of PATH, so the RUN item "
            "runs nothing; install it, or write the program's full path [no-program]\n"
            "menu.dat:13: warning: the program '" +
            notes +
            "' is not a file this user may run, so the RUN item runs nothing; make it "
            "executable (chmod +x), or write the program that opens it first "
            "[no-program]\n"
            "menu.dat:16: warning: the program 'notes', found on PATH as " +
            notes +
            ", is not a file this user may run, so the RUN item runs nothing; make it "
            "executable (chmod +x), or write the program that opens it first [no-program]\n"
            "menu.dat:19: warning: 'docs/a.pdf' is a relative path: an OPEN item's path starts "
            "with / or ~, or is an address such as https://example.org; write ~/docs/a.pdf for "
            "one in the home folder [relative-path]\n"
            "menu.dat:22: warning: ' ~/a.pdf' starts with a blank, which is kept, so it is a "
            "relative path; write the path or address right after 'COMMENT ' [relative-path]\n"
            "menu.dat:25: warning: 'RUNX' is no function word, so the item does nothing; did "
            "you mean RUN? The words are AUTHORS, FILE_OPEN, MESSAGE_BOX, NONE, ON_PRINT, "
            "OPEN, PICK_COLOR, RUN or SHOW_FONT [function-word]\n"
            "menu.dat: 10 warnings; 9 items, 0 submenus\n");
}
