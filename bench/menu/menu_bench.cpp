// Loading definition files of 1 KB, 100 KB and 10 MB, against a baseline that
// only reads the same file and counts its lines. The files are generated once
// into the temporary directory and removed at exit.
#include "menu/dynamic_menu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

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
    ~GeneratedFiles() {
        for (auto& [size, path] : m_paths)
            std::remove(path.c_str());
    }

    const std::string& Path(size_t nSize) {
        auto it = m_paths.find(nSize);
        if (it != m_paths.end())
            return it->second;
        std::string path = (std::filesystem::temp_directory_path() /
                            ("kestro-bench-menu-" + std::to_string(getpid()) + "-" +
                             std::to_string(nSize) + ".dat"))
                               .string();
        std::string text;
        for (int n = 0; text.size() < nSize; ++n)
            text += Block(n);
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        m_sizes[nSize] = text.size();
        return m_paths.emplace(nSize, path).first->second;
    }

    size_t ActualSize(size_t nSize) { return m_sizes[nSize]; }

private:
    std::map<size_t, std::string> m_paths;
    std::map<size_t, size_t> m_sizes;
};

GeneratedFiles g_files;

void Finish(benchmark::State& state, size_t nSize) {
    auto nBytes = static_cast<int64_t>(g_files.ActualSize(nSize));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nBytes);
    state.SetComplexityN(nBytes);
}

void BM_LoadFromFile(benchmark::State& state) {
    auto nSize = static_cast<size_t>(state.range(0));
    const std::string& path = g_files.Path(nSize);
    CDynamicMenu menu;
    for (auto _ : state) {
        bool bLoaded = menu.LoadFromFile(path.c_str());
        benchmark::DoNotOptimize(bLoaded);
    }
    state.counters["items"] = menu.m_nNextIndex + 1;
    Finish(state, nSize);
}

void BM_CountLinesBaseline(benchmark::State& state) {
    auto nSize = static_cast<size_t>(state.range(0));
    const std::string& path = g_files.Path(nSize);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        int64_t nLines = 0;
        while (std::getline(in, line))
            ++nLines;
        benchmark::DoNotOptimize(nLines);
    }
    Finish(state, nSize);
}

} // namespace

BENCHMARK(BM_LoadFromFile)->Arg(1 << 10)->Arg(100 << 10)->Arg(10 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_CountLinesBaseline)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(10 << 20)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
