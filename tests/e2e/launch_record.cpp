/*
 * Turns a text of one fact a line into a LaunchRecord. WaitFor polls through WaitUntil until the
 * file opens, then hands its whole text to Parsed, which cuts each line at its first space and
 * picks the field by the word before it. Lines are split before Unescaped runs, so a newline
 * written as \x0a inside an argument does not end its line.
 */
#include "launch_record.h"

#include "x_session.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The recorder writes a backslash as \\ and other bytes outside printable
// ASCII as \xNN.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            // For \x41 this takes the two digits "41" and adds "A"; i moves on by 3 here and by 1
            // in the loop, past all four characters.
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[++i];
        }
    }
    return out;
}

} // namespace

LaunchRecord LaunchRecord::Parsed(const std::string& text) {
    LaunchRecord record;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        // "arg N TEXT" and "fd N TARGET" carry a number before their text.
        const auto second = rest.find(' ');
        const int number = std::atoi(rest.c_str());
        const std::string after =
            second == std::string::npos ? std::string() : Unescaped(rest.substr(second + 1));
        if (kind == "arg") {
            // Grows to the highest index seen and never shrinks, so "arg" lines may come in any
            // order: "arg 2 x" first gives three entries, the first two empty until their lines
            // come.
            record.args.resize(std::max<std::size_t>(record.args.size(), number + 1));
            record.args[number] = after;
        } else if (kind == "fd") {
            record.fds[number] = after;
        } else if (kind == "cwd") {
            record.cwd = Unescaped(rest);
        } else if (kind == "env") {
            record.environment.insert(Unescaped(rest));
        } else if (kind == "pid") {
            record.pid = number;
        } else if (kind == "ppid") {
            record.ppid = number;
        } else if (kind == "sid") {
            record.sid = number;
        } else if (kind == "pgid") {
            record.pgid = number;
        } else if (kind == "blocked") {
            record.blocked.push_back(number);
        } else if (kind == "ignored") {
            record.ignored.push_back(number);
        } else if (kind == "handled") {
            record.handled.push_back(number);
        }
    }
    return record;
}

std::optional<LaunchRecord> LaunchRecord::WaitFor(const std::string& path,
                                                  std::chrono::milliseconds limit) {
    // Stays empty unless the file could be opened. An empty file still yields a record, with its
    // fields at their defaults.
    std::optional<LaunchRecord> record;
    WaitUntil(
        [&] {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                return false;
            }
            std::ostringstream text;
            text << in.rdbuf();
            record = Parsed(text.str());
            return true;
        },
        limit);
    return record;
}
