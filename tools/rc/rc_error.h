// A mistake in a script: where it is and what is wrong. The parser stops at
// the first one.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

class RcError : public std::runtime_error {
public:
    RcError(int file, int line, const std::string& reason)
        : std::runtime_error(reason), m_file(file), m_line(line) {}

    int File() const { return m_file; } // index into the parser's list of file names
    int Line() const { return m_line; }
    const char* Reason() const { return what(); }

private:
    int m_file;
    int m_line;
};

} // namespace rc
