// Loading definition files of 1 KB, 100 KB and 10 MB, against the limit of
// reading a file at all: reading the same file in large blocks and finding
// each LF with memchr. The files are generated once into the temporary
// directory and removed at exit.
#include "bench/menu/read_lines_baseline.h"
#include "menu/dynamic_menu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A mix of what real files hold: comments, items with and without data,
// separators and branches nested up to three deep.
std::string Block(int n) {
    std::string s = std::to_string(n);
    return "// group " + s +
           "\r\n"
           "ITEM Fonts " +
           s +
           "\r\nFUNCTION show_font\r\n"
           "SEPARATOR\r\n"
           "BEGIN_BRANCH\r\nBRANCH_NAME Dialogs " +
           s +
           "\r\n"
           "ITEM Colours\r\nCOMMENT opens the colour picker\r\nFUNCTION pick_color\r\n"
           "BEGIN_BRANCH\r\nBRANCH_NAME More\r\n"
           "# printers\r\n"
           "ITEM Printer\r\nFUNCTION ON_PRINT\r\n"
           "BEGIN_BRANCH\r\nBRANCH_NAME Files\r\n"
           "ITEM Open a file\r\nCOMMENT the usual file dialog\r\nFUNCTION FILE_OPEN\r\n"
           "END_BRANCH\r\n"
           "END_BRANCH\r\n"
           "END_BRANCH\r\n"
           "ITEM Hello\r\nCOMMENT Have a nice day\r\nFUNCTION MESSAGE_BOX\r\n"
           "\r\n";
}

class GeneratedFiles {
public:
    struct File {
        std::string path;
        size_t nBytes = 0; // at least the size asked for: whole blocks only
    };

    ~GeneratedFiles() {
        for (auto& [size, file] : m_files)
            std::remove(file.path.c_str());
    }

    const File& Get(size_t nSize) {
        auto it = m_files.find(nSize);
        if (it != m_files.end())
            return it->second;
        File file;
        file.path = (std::filesystem::temp_directory_path() /
                     ("kestro-bench-menu-" + std::to_string(getpid()) + "-" +
                      std::to_string(nSize) + ".dat"))
                        .string();
        std::string text;
        for (int n = 0; text.size() < nSize; ++n)
            text += Block(n);
        std::ofstream(file.path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        file.nBytes = text.size();
        return m_files.emplace(nSize, std::move(file)).first->second;
    }

private:
    std::map<size_t, File> m_files;
};

GeneratedFiles g_files;

void Finish(benchmark::State& state, const GeneratedFiles::File& file) {
    auto nBytes = static_cast<int64_t>(file.nBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nBytes);
    state.SetComplexityN(nBytes);
}

void BM_LoadFromFile(benchmark::State& state) {
    const GeneratedFiles::File& file = g_files.Get(static_cast<size_t>(state.range(0)));
    CDynamicMenu menu;
    for (auto _ : state) {
        bool bLoaded = menu.LoadFromFile(file.path.c_str());
        benchmark::DoNotOptimize(bLoaded);
    }
    state.counters["items"] = menu.m_nNextIndex + 1;
    Finish(state, file);
}

// The block is the reader's own, so the two differ only in what is done
// with the lines.
void BM_ReadLinesBaseline(benchmark::State& state) {
    const GeneratedFiles::File& file = g_files.Get(static_cast<size_t>(state.range(0)));
    std::vector<char> block;
    for (auto _ : state) {
        const int64_t nLines = CountLinesOf(file.path.c_str(), block);
        if (nLines < 0) {
            state.SkipWithError("cannot open the generated file");
            break;
        }
        benchmark::DoNotOptimize(nLines);
    }
    Finish(state, file);
}

} // namespace

BENCHMARK(BM_LoadFromFile)->Arg(1 << 10)->Arg(100 << 10)->Arg(10 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadLinesBaseline)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(10 << 20)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
