// A mistake in a script: where it is and what is wrong. The parser stops at
// the first one.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

class RcError : public std::runtime_error {
public:
    RcError(int file, int line, std::string reason)
        : std::runtime_error(reason), m_file(file), m_line(line), m_reason(std::move(reason)) {}

    int File() const { return m_file; } // index into the parser's list of file names
    int Line() const { return m_line; }
    const std::string& Reason() const { return m_reason; }

private:
    int m_file;
    int m_line;
    std::string m_reason;
};

} // namespace rc
