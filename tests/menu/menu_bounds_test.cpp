// The bounds of what a menu holds: files far over them, written in large
// blocks or left sparse, and a file that a writer keeps appending to while it
// is read. Wherever the file ends, the reader stops at the first element past
// a bound, or at the line the byte bound cuts, and says where.
#include "menu/dynamic_menu.h"
#include "tests/support/temp_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kEntries = CDynamicMenu::MAX_ENTRIES;
constexpr int kBranches = CDynamicMenu::MAX_BRANCHES;
constexpr std::uint64_t kBytes = CMenuLineReader::MAX_FILE_BYTES;

// Where the reader said it stopped, and the last line it handed out.
class StopRecorder : public CMenuReadObserver {
public:
    void OnLine(int nLine, std::string_view, bool) override { m_nLastLine = nLine; }
    void OnReadStopped(int nLine, MenuReadBound bound) override {
        m_stops.emplace_back(nLine, bound);
    }

    std::vector<std::pair<int, MenuReadBound>> m_stops;
    int m_nLastLine = 0;
};

// nCopies of unit, appended in blocks of about a mebibyte.
void AppendCopies(const char* pszPath, const std::string& unit, std::uint64_t nCopies) {
    const int fd = open(pszPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::uint64_t nPerBlock = std::max<std::uint64_t>(1, (1u << 20) / unit.size());
    std::string block;
    for (std::uint64_t i = 0; i < nPerBlock; ++i)
        block += unit;
    while (nCopies > 0) {
        const std::uint64_t n = std::min(nCopies, nPerBlock);
        const std::size_t nBytes = static_cast<std::size_t>(n) * unit.size();
        ASSERT_EQ(write(fd, block.data(), nBytes), static_cast<ssize_t>(nBytes));
        nCopies -= n;
    }
    close(fd);
}

struct Piece {
    std::string unit;
    std::uint64_t nCopies;
};

struct OverCase {
    const char* name;
    std::vector<Piece> pieces;
    off_t nSparseTo; // the file is then made this long with a hole; 0: not
    int nStopLine;   // 0: reading is not stopped
    MenuReadBound bound;
    int nEntries;
    int nItems;
};

void PrintTo(const OverCase& c, std::ostream* os) {
    *os << c.name;
}

int CountEntries(const CMenuBranch& branch) {
    int n = 0;
    for (const CMenuNode* pNode : branch.m_Children) {
        ++n;
        if (pNode->m_nKind == NODE_BRANCH)
            n += CountEntries(static_cast<const CMenuBranch&>(*pNode));
    }
    return n;
}

// 16 and 10 bytes: the byte bound falls at the end of a line of the one, in
// the middle of a line of the other.
const std::string kComment16 = "# 16 bytes line\n";
const std::string kComment10 = "# comment\n";
const std::string kSubmenu = "BEGIN_BRANCH\nBRANCH_NAME s\nITEM a\nFUNCTION NONE\nEND_BRANCH\n";

const OverCase kOverCases[] = {
    // Every item takes the next ITEM line as its attribute line.
    {"ItemsWithoutEndAsYesWritesThem",
     {{"ITEM growing\n", (64u << 20) / 13}},
     0,
     2 * kEntries + 1,
     MenuReadBound::Entries,
     kEntries,
     kEntries},
    {"SeparatorsUpToTheBoundThenComments",
     {{"SEPARATOR\n", kEntries}, {"// nothing more\n", 100000}},
     0,
     0,
     MenuReadBound::Entries,
     kEntries,
     0},
    {"OneSeparatorPastTheBound",
     {{"SEPARATOR\n", kEntries + 1}},
     0,
     kEntries + 1,
     MenuReadBound::Entries,
     kEntries,
     0},
    // The submenu still open ends where reading stops, with what it holds.
    {"ItemsOfASubmenuLeftOpen",
     {{"BEGIN_BRANCH\nBRANCH_NAME outer\n", 1}, {"ITEM a\nFUNCTION NONE\n", kEntries}},
     0,
     2 * kEntries + 1,
     MenuReadBound::Entries,
     kEntries,
     kEntries - 1},
    {"SubmenusPastTheirBound",
     {{kSubmenu, kBranches + 100}},
     0,
     5 * kBranches + 1,
     MenuReadBound::Submenus,
     2 * kBranches,
     kBranches},
    {"CommentsPastTheByteBoundAtALineEnd",
     {{kComment16, kBytes / 16 + 1000}},
     0,
     static_cast<int>(kBytes / 16) + 1,
     MenuReadBound::Bytes,
     0,
     0},
    {"CommentsPastTheByteBoundInALine",
     {{kComment10, kBytes / 10 + 1000}},
     0,
     static_cast<int>(kBytes / 10) + 1,
     MenuReadBound::Bytes,
     0,
     0},
    // 2 GiB, nearly all of it a hole: one line of NUL bytes without end.
    {"AnItemThenASparseLineOfTwoGibibytes",
     {{"ITEM a\nFUNCTION NONE\n", 1}},
     off_t{2} << 30,
     3,
     MenuReadBound::Bytes,
     1,
     1},
};

class OverTheBoundTest : public ::testing::TestWithParam<OverCase> {};

TEST_P(OverTheBoundTest, ReadsUpToTheBoundAndSaysWhereItStopped) {
    const OverCase& c = GetParam();
    TempFile file("");
    for (const Piece& piece : c.pieces)
        AppendCopies(file.Path(), piece.unit, piece.nCopies);
    if (c.nSparseTo > 0) {
        ASSERT_EQ(truncate(file.Path(), c.nSparseTo), 0);
    }

    CDynamicMenu menu;
    StopRecorder recorder;
    ASSERT_TRUE(menu.LoadFromFile(file.Path(), &recorder));
    if (c.nStopLine == 0) {
        EXPECT_TRUE(recorder.m_stops.empty());
    } else {
        EXPECT_EQ(recorder.m_stops,
                  (std::vector<std::pair<int, MenuReadBound>>{{c.nStopLine, c.bound}}));
        EXPECT_LE(recorder.m_nLastLine, c.nStopLine) << "lines past the stop were read";
    }
    EXPECT_EQ(CountEntries(menu.m_Root), c.nEntries);
    EXPECT_EQ(menu.m_nNextIndex + 1, c.nItems);

    // Another load of the same file starts afresh and stops in the same place.
    StopRecorder again;
    ASSERT_TRUE(menu.LoadFromFile(file.Path(), &again));
    EXPECT_EQ(again.m_stops, recorder.m_stops);
    EXPECT_EQ(CountEntries(menu.m_Root), c.nEntries);
}

INSTANTIATE_TEST_SUITE_P(Files, OverTheBoundTest, ::testing::ValuesIn(kOverCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A writer appends to the file, in blocks of whole lines, before the read
// begins and all through it, as `yes 'ITEM growing' >> menu.dat` does. The
// read ends at a bound, wherever the writer is by then.
TEST(MenuBounds, AFileThatKeepsGrowingWhileItIsReadStopsAtTheBound) {
    const struct {
        const char* name;
        std::string unit;
        int nStopLine;
        MenuReadBound bound;
    } cases[] = {
        {"items", "ITEM growing\n", 2 * kEntries + 1, MenuReadBound::Entries},
        {"comments", kComment10, static_cast<int>(kBytes / 10) + 1, MenuReadBound::Bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file("");
        std::atomic<bool> bStop = false;
        std::atomic<bool> bWriterDone = false;
        std::thread writer([&] {
            // The cap only keeps a reader that never ends from filling the disk.
            for (int i = 0; i < 1024 && !bStop; ++i)
                AppendCopies(file.Path(), c.unit, (1u << 20) / c.unit.size());
            bWriterDone = true;
        });
        // Open only once the file is past the byte bound, so that the size at
        // the open does not end the read first.
        struct stat st {};
        while (!bWriterDone && (stat(file.Path(), &st) != 0 ||
                                static_cast<std::uint64_t>(st.st_size) < kBytes + (4u << 20)))
            std::this_thread::yield();
        CDynamicMenu menu;
        StopRecorder recorder;
        const bool bOpened = menu.LoadFromFile(file.Path(), &recorder);
        bStop = true;
        writer.join();

        ASSERT_TRUE(bOpened);
        EXPECT_EQ(recorder.m_stops,
                  (std::vector<std::pair<int, MenuReadBound>>{{c.nStopLine, c.bound}}));
        EXPECT_LE(menu.m_nNextIndex + 1, kEntries);
    }
}

} // namespace
