// Runs one of our command-line tools as a user does, from a shell.
#pragma once

#include <string>

struct RunResult {
    int nExit = -1; // -1 when it did not exit normally
    std::string out;
};

// Runs `tool` with `args` (shell words, already quoted) and its standard
// error folded into the output.
RunResult RunTool(const std::string& tool, const std::string& args);
