// Where the first word of a command line leads: the file that runs. A word
// holding a '/' is that path, a relative one taken from `base` (an absolute
// folder: where the program will run; with none, the current folder); any
// other word is looked up in the
// folders of `path`, a PATH value, in order. Standard library and POSIX only;
// every layer may use it.
//
// kFound with the path of the first regular file this user may run (for a
// word without '/', one further on PATH is taken when an earlier one with the
// name is not); kNotExecutable when only folders, or files this user may not
// run, have the name (Path() is the first of them); kNotFound when nothing
// has it, or the word is empty.
#pragma once

#include <string>
#include <string_view>

class KProgramLookup {
public:
    enum class Status { kFound, kNotFound, kNotExecutable };

    static KProgramLookup Find(std::string_view word, std::string_view path, std::string_view base);

    Status GetStatus() const { return m_status; }
    const std::string& Path() const { return m_path; }

private:
    Status m_status = Status::kNotFound;
    std::string m_path;
};
