/*
 * Runs a command through the shell and collects its output and exit code; if the pipe cannot be
 * opened, the result keeps its -1.
 */
#include "tests/support/run_tool.h"

#include <sys/wait.h>

#include <cstdio>

RunResult RunTool(const std::string& tool, const std::string& args) {
    RunResult result;
    const std::string command = "'" + tool + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buf[4096];
    std::size_t n;
    // Reading to the end comes before pclose, which waits for the command to finish.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        result.out.append(buf, n);
    }
    const int status = ::pclose(pipe);
    result.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
