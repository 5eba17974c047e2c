// Splits one file of a resource script into tokens. Comments (// and /* */)
// and white space are passed over; a '#' that opens a line starts a directive,
// whose line the lexer ends with an EndOfLine token.
#pragma once

#include "tools/rc/token.h"

#include <string>

namespace rc {

class Lexer {
public:
    Lexer(int file, std::string source);

    // The next token; throws RcError on a bad number, an unterminated string
    // or comment, or a character the language does not use.
    Token Next();

    // Reads the "name" or <name> of an #include directive.
    std::string ReadIncludeName();

    // Passes over the rest of a directive's line without reading it as
    // tokens (a #pragma or a skipped #if may hold any characters); the line's
    // EndOfLine token comes next.
    void SkipDirectiveText();

private:
    Token Make(TokenKind kind, std::string text = {}) const;
    void SkipBlanks();
    // Passes over a backslash that ends its line, with the line break.
    bool SkipContinuation();
    Token LexNumber();
    Token LexString();
    char Peek(std::size_t ahead = 0) const;

    int m_file;
    std::string m_source;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_atLineStart = true;
    bool m_inDirective = false;
};

} // namespace rc
