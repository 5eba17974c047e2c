// A command line split into words as a desktop entry's Exec key is split,
// with no shell: what starts a program, and what checks a menu file's, agree
// on its words. Standard library only; every layer may use it.
//
// Grammar, over bytes:
//
//   line    := blank* [word (blank+ word)*] blank*
//   blank   := space | tab | LF | CR | VT | FF
//   word    := (plain | quoted)+                  parts side by side make one word
//   plain   := any byte but a blank or '"'        a backslash, ' ` $ ; | * are plain
//   quoted  := '"' (escape | any byte but '"')* '"'
//   escape  := '\' ('"' | '`' | '$' | '\')        that byte alone
//
// Inside quotes a backslash before any other byte stays, with that byte.
// `""` is a word of its own, empty. A `~` that is a whole unquoted word, or
// an unquoted `~/` at the start of one, is the home folder the caller gives;
// `~user`, `a~b` and a quoted "~" stay as written, and so does every `~`
// when no home is given. Nothing else is expanded.
//
// Recovery: none. A quote left open makes the whole line kOpenQuote, with no
// words; a line of blanks only, or none at all, is kEmpty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class KCommandWords {
public:
    enum class Status { kWords, kEmpty, kOpenQuote };

    static KCommandWords Split(std::string_view line, std::string_view home);

    Status GetStatus() const { return m_status; }
    // The words, the program first; empty unless kWords.
    const std::vector<std::string>& Words() const { return m_words; }
    // Where the quote left open is, as a byte offset in the line (kOpenQuote).
    std::size_t OpenQuoteAt() const { return m_openQuoteAt; }

private:
    Status m_status = Status::kEmpty;
    std::vector<std::string> m_words;
    std::size_t m_openQuoteAt = 0;
};
