// A reload of the main window's copy of the tray menu, as the program's
// timer does it (read the file, put a filled copy into the menu bar in place
// of the last one), with and without the report of its findings, against
// reading the same file at all, on the headless desktop: a file of a menu at
// the bound of entries, and one ten times over it, which must cost no more.
// And filling the tray popup from trees of 10 to 100,000 items: its cost per
// item must not grow with the number of items before it.
#include "app/reload_report.h"
#include "bench/menu/read_lines_baseline.h"
#include "menu/dynamic_menu.h"
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

CWinApp theApp;

namespace {

// A file of nLines short lines, each an ITEM line: every item takes the next
// line as its attribute line, so the file holds nLines / 2 items, and every
// other line is a finding. A clean file has a FUNCTION NONE line after each
// ITEM line instead: as many items, no finding.
class ShortLinesFile {
public:
    explicit ShortLinesFile(int nLines, bool bClean = false) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("kestro-bench-reload-" + std::to_string(getpid()) + "-" +
                   std::to_string(nLines) + (bClean ? "-clean" : "") + ".dat"))
                     .string();
        std::string text;
        for (int i = 0; i < nLines; ++i)
            text += bClean && i % 2 == 1 ? std::string("FUNCTION NONE\n")
                                         : "ITEM Item " + std::to_string(i) + "\n";
        std::ofstream(m_path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        m_nBytes = text.size();
    }
    ~ShortLinesFile() { std::remove(m_path.c_str()); }
    ShortLinesFile(const ShortLinesFile&) = delete;
    ShortLinesFile& operator=(const ShortLinesFile&) = delete;

    const char* Path() const { return m_path.c_str(); }
    size_t Bytes() const { return m_nBytes; }

private:
    std::string m_path;
    size_t m_nBytes = 0;
};

ShortLinesFile& Lines(benchmark::State& state) {
    static ShortLinesFile file(static_cast<int>(state.range(0)));
    return file;
}

// The file a case's second argument names: 0 the one above, 1 a clean one,
// 2 one of ten times as many lines, of which the reader reads as many.
ShortLinesFile& LinesOrClean(benchmark::State& state) {
    static ShortLinesFile clean(static_cast<int>(state.range(0)), true);
    static ShortLinesFile over(static_cast<int>(state.range(0)) * 10);
    return state.range(1) == 1 ? clean : state.range(1) == 2 ? over : Lines(state);
}

// A file of this many lines holds a menu at the bound: every item takes two.
constexpr int64_t kLinesAtTheBound = 2 * int64_t{CDynamicMenu::MAX_ENTRIES};

// The hidden frame with the tray menu as its bar, as the program has it.
class Program {
public:
    Program() {
        m_desktop.Install();
        m_pFrame = new CFrameWnd;
        m_pFrame->LoadFrame(IDR_TRAY_MENU);
        theApp.m_pMainWnd = m_pFrame;
    }
    ~Program() {
        theApp.m_pMainWnd = nullptr;
        m_pFrame->DestroyWindow(); // deletes the frame object
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    KHeadlessDesktop m_desktop;
    CFrameWnd* m_pFrame = nullptr;
};

// Reading the file and finding each LF, as the reader's own baseline does.
void BM_ReadShortLinesBaseline(benchmark::State& state) {
    const ShortLinesFile& file = Lines(state);
    std::vector<char> block;
    for (auto _ : state) {
        const int64_t nLines = CountLinesOf(file.Path(), block);
        if (nLines < 0) {
            state.SkipWithError("cannot open the generated file");
            break;
        }
        benchmark::DoNotOptimize(nLines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}

// The reader's reload alone: each one replaces the tree and the copy in the bar.
void BM_Reload(benchmark::State& state) {
    const ShortLinesFile& file = LinesOrClean(state);
    Program program;
    CDynamicMenu menu;
    for (auto _ : state) {
        menu.LoadFromFile(file.Path());
        benchmark::DoNotOptimize(menu.AddToMainMenu(0));
    }
    state.counters["items"] = menu.m_nNextIndex + 1;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes()));
}

// The same reload as the main frame does it: the checker listens to the
// reader and the lines go into the digest, so the file's findings can be told.
void BM_ReloadWithReport(benchmark::State& state) {
    const ShortLinesFile& file = LinesOrClean(state);
    Program program;
    CDynamicMenu menu;
    std::size_t nFindings = 0;
    for (auto _ : state) {
        CReloadReport report;
        report.Read(file.Path(), menu);
        nFindings = report.FindingCount();
        benchmark::DoNotOptimize(menu.AddToMainMenu(0));
    }
    state.counters["findings"] = static_cast<double>(nFindings);
    state.counters["items"] = menu.m_nNextIndex + 1;
    // Of the file over the bound, as much is read as of the one at it.
    const size_t nRead = state.range(1) == 2 ? Lines(state).Bytes() : file.Bytes();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nRead));
}

// A right click's share of the platform: the tray menu loaded, the tree put
// on top of it, and all of it destroyed again.
void BM_FillPopup(benchmark::State& state) {
    Program program;
    CDynamicMenu menu;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* pNode = new CMenuNode;
        pNode->SetName("Item " + std::to_string(i));
        pNode->m_nIndex = static_cast<int32_t>(i);
        menu.m_Root.m_Children.push_back(pNode);
    }
    for (auto _ : state) {
        CMenu loaded;
        loaded.LoadMenu(IDR_TRAY_MENU);
        CMenu* pPopup = loaded.GetSubMenu(0);
        menu.FillPopup(pPopup);
        loaded.DestroyMenu();
        CMenu::DeleteTempMap();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ReadShortLinesBaseline)->Arg(kLinesAtTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)
    ->Args({kLinesAtTheBound, 0})
    ->Args({kLinesAtTheBound, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadWithReport)
    ->Args({kLinesAtTheBound, 0})
    ->Args({kLinesAtTheBound, 1})
    ->Args({kLinesAtTheBound, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPopup)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
