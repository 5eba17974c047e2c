/*
 * Splits a command line in one left-to-right pass. Split and TakeQuoted share one index: Split
 * skips blanks and gathers plain bytes, and at a quote TakeQuoted appends to the same word and
 * moves the index past the closing quote. Words reach the caller only if the whole line parses.
 */
#include "platform/command_words.h"

#include <utility>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsEscapable(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

// A `~` or `~/` where the word starts, unquoted.
bool StartsWithHome(std::string_view line, std::size_t at) {
    if (line[at] != '~') {
        return false;
    }
    const std::size_t next = at + 1;
    // The end test comes first, so a `~` as the last byte never reads past the view.
    return next == line.size() || IsBlank(line[next]) || line[next] == '/';
}

// Takes the quoted part that opens at `at` into `word`; false when its quote
// is never closed. `at` ends after the closing quote.
bool TakeQuoted(std::string_view line, std::size_t& at, std::string& word) {
    std::size_t i = at + 1;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            at = i + 1;
            return true;
        }
        // A backslash that is the line's last byte has nothing to escape and is kept as is.
        if (c == '\\' && i + 1 < line.size() && IsEscapable(line[i + 1])) {
            word += line[i + 1];
            i += 2;
        } else {
            word += c;
            ++i;
        }
    }
    return false;
}

} // namespace

KCommandWords KCommandWords::Split(std::string_view line, std::string_view home) {
    KCommandWords out;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        std::string word;
        if (!home.empty() && StartsWithHome(line, i)) {
            word = home;
            // Steps over the `~` alone; with home `/h`, `~/x` becomes `/h` plus `/x`.
            ++i;
        }
        // `a"b c"d` gives the one word `ab cd`.
        while (i < line.size() && !IsBlank(line[i])) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            const std::size_t open = i;
            if (!TakeQuoted(line, i, word)) {
                // A fresh result drops the words gathered so far.
                KCommandWords broken;
                broken.m_status = Status::kOpenQuote;
                broken.m_openQuoteAt = open;
                return broken;
            }
        }
        out.m_words.push_back(std::move(word));
    }
    out.m_status = out.m_words.empty() ? Status::kEmpty : Status::kWords;
    return out;
}
