/*
 * Cuts a script's text into tokens, one per call of Next, each stamped with its file and line, and
 * throws RcError at text that forms none. Next skips blanks and comments, picks the token by its
 * first character and hands numbers and strings to LexNumber and LexString. The methods share the
 * position, the line count and two flags: one lets '#' open a directive only as the first token of
 * a line, the other makes a line break a token while a directive is open. SkipDirectiveText and
 * ReadIncludeName read raw text between calls of Next.
 */
#include "tools/rc/lexer.h"

#include "tools/rc/rc_error.h"

#include <cctype>
#include <cstdio>

namespace rc {

namespace {

bool IsIdentStart(char c) {
    // The cast matters: a byte from 0x80 up can be a negative char, which std::isalpha does not
    // accept.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F)
        return std::string("'") + c + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", u);
    return buf;
}

// Digits of a number in the given base; false when one is not a digit of it
// or the value does not fit in 32 bits.
bool ParseDigits(const std::string& digits, unsigned base, std::uint32_t& value, bool& overflow) {
    std::uint64_t v = 0;
    overflow = false;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (d >= base)
            return false;
        v = v * base + d;
        // The flag stays set once raised, so the 64-bit sum may wrap on a long number without
        // hiding the overflow. Reading goes on, and a later bad digit still returns false.
        if (v > 0xFFFFFFFFu)
            overflow = true;
    }
    value = static_cast<std::uint32_t>(v);
    return !digits.empty();
}

} // namespace

Lexer::Lexer(int file, std::string source) : m_file(file), m_source(std::move(source)) {
    // Editors may save the script as UTF-8 with a byte-order mark.
    if (m_source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        m_pos = 3;
}

// Past the end this gives a NUL, which none of the character tests accept, so look-ahead loops
// stop by themselves. A NUL in the source looks the same, so code that must know the end compares
// m_pos with the size.
char Lexer::Peek(std::size_t ahead) const {
    return m_pos + ahead < m_source.size() ? m_source[m_pos + ahead] : '\0';
}

bool Lexer::SkipContinuation() {
    if (Peek() != '\\')
        return false;
    // Two bytes for a backslash and LF, three with a CR between; 0 leaves the backslash where it
    // is.
    std::size_t length = Peek(1) == '\n' ? 2 : (Peek(1) == '\r' && Peek(2) == '\n') ? 3 : 0;
    if (length == 0)
        return false;
    m_pos += length;
    ++m_line;
    return true;
}

Token Lexer::Make(TokenKind kind, std::string text) const {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.file = m_file;
    t.line = m_line;
    return t;
}

void Lexer::SkipBlanks() {
    while (m_pos < m_source.size()) {
        char c = m_source[m_pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '\n') {
            // Left in place for Next, which turns it into the EndOfLine token.
            if (m_inDirective)
                return;
            ++m_pos;
            ++m_line;
            m_atLineStart = true;
        } else if (m_inDirective && SkipContinuation()) {
            // A directive goes on past an escaped line break.
        } else if (c == '/' && Peek(1) == '/') {
            while (m_pos < m_source.size() && m_source[m_pos] != '\n')
                ++m_pos;
        } else if (c == '/' && Peek(1) == '*') {
            int startLine = m_line;
            m_pos += 2;
            for (;;) {
                if (m_pos >= m_source.size())
                    throw RcError(m_file, startLine, "unterminated comment");
                if (m_source[m_pos] == '*' && Peek(1) == '/') {
                    m_pos += 2;
                    break;
                }
                if (m_source[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
        } else {
            return;
        }
    }
}

Token Lexer::Next() {
    SkipBlanks();
    if (m_pos >= m_source.size()) {
        // A directive on a last line without a line break still gets its EndOfLine; the following
        // call returns End.
        if (m_inDirective) {
            m_inDirective = false;
            return Make(TokenKind::EndOfLine);
        }
        return Make(TokenKind::End);
    }
    char c = m_source[m_pos];
    if (c == '\n') {
        // Made before the count goes up, so the token carries the line it ends.
        Token t = Make(TokenKind::EndOfLine);
        ++m_pos;
        ++m_line;
        m_atLineStart = true;
        m_inDirective = false;
        return t;
    }
    // Cleared by the first token of a line, not by comments, so a '#' after a comment still opens
    // a directive, while one later in the line ends up as an unexpected character.
    bool lineStart = m_atLineStart;
    m_atLineStart = false;
    if (c == '#' && lineStart) {
        ++m_pos;
        while (Peek() == ' ' || Peek() == '\t')
            ++m_pos;
        std::size_t start = m_pos;
        while (IsIdentChar(Peek()))
            ++m_pos;
        if (m_pos == start)
            throw RcError(m_file, m_line, "expected a directive name after '#'");
        m_inDirective = true;
        return Make(TokenKind::Directive, m_source.substr(start, m_pos - start));
    }
    if (IsIdentStart(c)) {
        if (c == 'L' && Peek(1) == '"') {
            ++m_pos; // a wide string is stored as the same bytes
            return LexString();
        }
        std::size_t start = m_pos;
        while (IsIdentChar(Peek()))
            ++m_pos;
        return Make(TokenKind::Identifier, m_source.substr(start, m_pos - start));
    }
    if (std::isdigit(static_cast<unsigned char>(c)))
        return LexNumber();
    if (c == '"')
        return LexString();
    switch (c) {
    case ',':
    case '|':
    case '+':
    case '-':
    case '~':
    case '(':
    case ')':
    case '{':
    case '}':
        ++m_pos;
        return Make(TokenKind::Punct, std::string(1, c));
    default:
        throw RcError(m_file, m_line, "unexpected character " + Printable(c));
    }
}

Token Lexer::LexNumber() {
    std::size_t start = m_pos;
    // Takes letters too, so 12ab is one bad number and not a number followed by a name.
    while (IsIdentChar(Peek()))
        ++m_pos;
    std::string word = m_source.substr(start, m_pos - start);
    std::string digits = word;
    // Suffixes as C writes them (0x3fL); resource.h is C as well.
    while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                               digits.back() == 'U' || digits.back() == 'u'))
        digits.pop_back();
    unsigned base = 10;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.erase(0, 2);
    } else if (digits.size() >= 2 && digits[0] == '0') {
        base = 8; // as C reads it, so program code and script agree
        digits.erase(0, 1);
    }
    // The token keeps the word as written and its value goes into number: 0x3fL loses the L and
    // the 0x and gives 63, 010 gives 8, and 09 is refused because 9 is no octal digit.
    Token t = Make(TokenKind::Number, word);
    bool overflow = false;
    if (!ParseDigits(digits, base, t.number, overflow))
        throw RcError(m_file, m_line, "bad number '" + word + "'");
    if (overflow)
        throw RcError(m_file, m_line, "number out of range '" + word + "'");
    return t;
}

Token Lexer::LexString() {
    Token t = Make(TokenKind::String);
    ++m_pos; // the opening quote
    for (;;) {
        if (m_pos >= m_source.size() || m_source[m_pos] == '\n')
            throw RcError(m_file, t.line, "unterminated string");
        char c = m_source[m_pos++];
        if (c == '"') {
            // A quote ends the string only if no second one follows: "a""b" is the single string
            // a"b.
            if (Peek() != '"')
                return t;
            ++m_pos; // "" stands for one quote
            t.text += '"';
            continue;
        }
        if (c != '\\') {
            t.text += c;
            continue;
        }
        char e = Peek();
        if (m_pos >= m_source.size() || e == '\n')
            throw RcError(m_file, t.line, "unterminated string");
        ++m_pos;
        switch (e) {
        case 'n':
            t.text += '\n';
            break;
        case 't':
            t.text += '\t';
            break;
        case 'r':
            t.text += '\r';
            break;
        case 'a':
            t.text += '\a';
            break;
        case 'b':
            t.text += '\b';
            break;
        case 'f':
            t.text += '\f';
            break;
        case 'v':
            t.text += '\v';
            break;
        case '\\':
        case '"':
        case '\'':
        case '?':
            t.text += e;
            break;
        case 'x': {
            unsigned v = 0;
            int n = 0;
            // At most two digits, so the value fits a byte: \x41B is A followed by B.
            while (n < 2 && std::isxdigit(static_cast<unsigned char>(Peek()))) {
                char h = m_source[m_pos++];
                v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                       ? h - '0'
                                                       : (std::tolower(h) - 'a' + 10));
                ++n;
            }
            if (n == 0)
                throw RcError(m_file, m_line, "bad escape '\\x' in string");
            t.text += static_cast<char>(v);
            break;
        }
        default:
            // One to three octal digits, the first already in e: \101 is 64 + 1 = 65, while \400
            // is 256 and too big for a byte.
            if (e >= '0' && e <= '7') {
                unsigned v = static_cast<unsigned>(e - '0');
                for (int n = 1; n < 3 && Peek() >= '0' && Peek() <= '7'; ++n)
                    v = v * 8 + static_cast<unsigned>(m_source[m_pos++] - '0');
                if (v > 0xFF)
                    throw RcError(m_file, m_line, "bad escape in string: value out of range");
                t.text += static_cast<char>(v);
                break;
            }
            throw RcError(m_file, m_line, "unknown escape '\\" + std::string(1, e) + "' in string");
        }
    }
}

// Stops at the line break without taking it, so the next call of Next returns the EndOfLine. Call
// it while the directive is open, since SkipBlanks stops at a line break only then.
void Lexer::SkipDirectiveText() {
    while (m_pos < m_source.size() && m_source[m_pos] != '\n') {
        if (SkipContinuation())
            continue;
        if (m_source[m_pos] == '/' && Peek(1) == '*') {
            // A comment opened here may run on over further lines.
            SkipBlanks();
            continue;
        }
        ++m_pos;
    }
}

// Call this straight after the directive token and before Next, which has no token for '<' and
// would read escapes in a quoted name. Here a backslash is kept as it is, and the closing
// character must match the opening one.
std::string Lexer::ReadIncludeName() {
    while (Peek() == ' ' || Peek() == '\t')
        ++m_pos;
    char open = Peek();
    if (open != '"' && open != '<')
        throw RcError(m_file, m_line, "expected \"file\" or <file> after #include");
    char close = open == '"' ? '"' : '>';
    std::size_t start = ++m_pos;
    while (m_pos < m_source.size() && m_source[m_pos] != close && m_source[m_pos] != '\n')
        ++m_pos;
    if (Peek() != close)
        throw RcError(m_file, m_line, "unterminated file name after #include");
    std::string name = m_source.substr(start, m_pos - start);
    ++m_pos;
    if (name.empty())
        throw RcError(m_file, m_line, "empty file name after #include");
    return name;
}

} // namespace rc
