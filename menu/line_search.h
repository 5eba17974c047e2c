// Searches within one line of a definition file, giving what
// std::string_view::find gives. Lines are mostly a few words long, and for
// so short a text a plain look at each byte costs less than the library's
// search, which is made for long ones and pays for that at every call.
#pragma once

#include <cstddef>
#include <string_view>

// Up to this length a line is searched byte by byte.
inline constexpr std::size_t SHORT_LINE_LENGTH = 64;

inline std::size_t FindInLine(std::string_view line, char c, std::size_t nFrom = 0) {
    if (line.size() > SHORT_LINE_LENGTH)
        return line.find(c, nFrom);
    for (std::size_t i = nFrom; i < line.size(); ++i) {
        if (line[i] == c)
            return i;
    }
    return std::string_view::npos;
}

inline std::size_t FindInLine(std::string_view line, std::string_view word, std::size_t nFrom = 0) {
    if (line.size() > SHORT_LINE_LENGTH || word.empty())
        return line.find(word, nFrom);
    if (word.size() > line.size())
        return std::string_view::npos;
    const std::size_t nLast = line.size() - word.size();
    for (std::size_t i = nFrom; i <= nLast; ++i) {
        if (line[i] != word[0])
            continue;
        std::size_t n = 1;
        while (n < word.size() && line[i + n] == word[n])
            ++n;
        if (n == word.size())
            return i;
    }
    return std::string_view::npos;
}
