// What kestro-launch-recorder (tests/support/launch_recorder.cpp) wrote down
// of how it was started, read back: one field per kind of its lines, texts
// unescaped again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

struct LaunchRecord {
    std::vector<std::string> args; // argv[0] first
    std::string cwd;
    pid_t pid = 0, ppid = 0, sid = 0, pgid = 0;
    std::map<int, std::string> fds;    // each open descriptor, where it leads
    std::set<std::string> environment; // NAME=value
    std::vector<int> blocked, ignored, handled;

    static LaunchRecord Parsed(const std::string& text);
    // The record at `path` once it is there (the recorder puts it in place
    // whole), or nothing within `limit`.
    static std::optional<LaunchRecord> WaitFor(const std::string& path,
                                               std::chrono::milliseconds limit = 10s);
};
