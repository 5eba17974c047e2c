// One token of a resource script, with the place it came from.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

enum class TokenKind {
    End,        // end of the current file
    Identifier, // a name or a keyword; keywords are matched without regard to case
    Number,
    String,    // text holds the bytes with escapes resolved
    Punct,     // text holds the one character: , | + - ~ ( ) { }
    Directive, // '#' at the start of a line; text holds the directive's name
    EndOfLine, // ends a directive's line
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::uint32_t number = 0;
    int file = 0; // index into the parser's list of file names
    int line = 0;
};

} // namespace rc
