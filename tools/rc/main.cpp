// kestro-rc SCRIPT OUTPUT: compiles a resource script into a C++ source file.
// A mistake is printed as "file:line: reason" and fails with exit status 1;
// the output is then removed so that a stale file never reaches the build.
#include "tools/rc/emitter.h"
#include "tools/rc/parser.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

// Written beside the target and renamed over it, so an interrupted run never
// leaves half a file.
bool WriteFile(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        out.flush();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kestro-rc SCRIPT OUTPUT\n";
        return 2;
    }
    std::string script = argv[1];
    std::string output = argv[2];
    rc::Script parsed;
    std::string error;
    rc::Parser parser(ReadFile);
    if (!parser.Parse(script, parsed, error)) {
        std::cerr << error << '\n';
        std::error_code ec;
        std::filesystem::remove(output, ec);
        return 1;
    }
    std::string name = std::filesystem::path(script).filename().string();
    if (!WriteFile(output, rc::Emitter().Emit(parsed, name))) {
        std::cerr << output << ": cannot write the output\n";
        return 1;
    }
    return 0;
}
