/*
 * Collects warnings about one menu file while CDynamicMenu reads it, and words them as a printable
 * report. Check passes the checker itself to the loader, whose callbacks tell how each line was
 * taken. Most findings rest on that reading, not on a second parse. Line numbers kept in members
 * carry context between callbacks: an element line sets or clears them, the lines taken after it
 * fill them in, and the finished item or submenu is judged by them, so the callbacks must come in
 * file order. Finish then adds what concerns the whole file and sorts, and Report and Headline are
 * meant to be read after that.
 */
#include "menu/check/menu_checker.h"

#include "menu/check/menu_dumper.h"
#include "menu/dynamic_index.h"
#include "menu/line_search.h"
#include "menu/menu_file_trust.h"
#include "platform/command_words.h"
#include "platform/program_lookup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The position of a word is its bit in kFunctionWordsOfLength, and a word's length must stay below
// 16, the size of that table. Among equally near words Nearest takes the earlier one, so the order
// also decides which guess is shown.
constexpr std::array<std::string_view, 9> kFunctionWords = {
    "AUTHORS", "FILE_OPEN",  "MESSAGE_BOX", "NONE",     "ON_PRINT",
    "OPEN",    "PICK_COLOR", "RUN",         "SHOW_FONT"};
constexpr std::array<std::string_view, 7> kKeywords = {
    "SEPARATOR", "BEGIN_BRANCH", "END_BRANCH", "ITEM", "BRANCH_NAME", "COMMENT", "FUNCTION"};
// A hand-kept copy of kFunctionWords for the messages: a word added to one must be added to the
// other, or the advice and the check disagree.
constexpr std::string_view kFunctionWordList =
    "AUTHORS, FILE_OPEN, MESSAGE_BOX, NONE, ON_PRINT, OPEN, PICK_COLOR, RUN or SHOW_FONT";

// A text as the messages show it: quoted, with what does not print escaped
// as the dump tool escapes it.
std::string Quoted(std::string_view text) {
    return "'" + CMenuDumper::Escape(text) + "'";
}

// An empty line is blank too. Only space and tab count, so a line of a form feed is not blank
// here, and CheckCommandLine has a case of its own for such data.
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Written out as ranges, so the locale has no say and a byte above 127 is no word byte even where
// char is signed. The underscore counts, so the ITEM in MENU_ITEM stands inside a longer word.
bool IsWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// What OnLine reports, which almost no line holds, looked for eight bytes at
// a time; the last word may overlap the one before it.
bool CMenuChecker::HoldsLineFinding(std::string_view line) {
    const size_t n = line.size();
    // A shorter line cannot fill one eight-byte load, and n - 8 below would wrap around.
    if (n < 8)
        return FindInLine(line, '\r') != std::string_view::npos ||
               FindInLine(line, '\0') != std::string_view::npos;
    for (size_t i = 0;; i += 8) {
        // With 13 bytes the loads start at 0 and then at 5 instead of 8, so bytes 5 to 7 are seen
        // twice and nothing past the end is read. With 16 bytes they start at 0 and 8 and nothing
        // overlaps.
        if (i + 8 > n)
            i = n - 8;
        std::uint64_t nWord;
        // Copied, not read through a cast pointer, since the text may start at any address.
        std::memcpy(&nWord, line.data() + i, sizeof nWord);
        // A hit only sends the line on to CheckLineBytes, which searches for the CR and the NUL
        // itself. A needless hit would cost time, while a missed one would lose the finding.
        if (WordHoldsLineFinding(nWord))
            return true;
        if (i + 8 == n)
            return false;
    }
}

namespace {

bool Holds(std::string_view line, std::string_view keyword) {
    return FindInLine(line, keyword) != std::string_view::npos;
}

// The word around the first occurrence of keyword, which is at nFirst, that
// stands inside a longer word; empty when some occurrence is a word of its own.
std::string_view LongerWord(std::string_view line, std::string_view keyword, size_t nFirst) {
    std::string_view first;
    // In "MYITEM ITEMS" both occurrences of ITEM lie in longer words, so the result is the first,
    // "MYITEM". In "MYITEM ITEM x" the second stands alone, so the result is empty and no warning
    // follows.
    for (size_t at = nFirst; at != std::string_view::npos; at = FindInLine(line, keyword, at + 1)) {
        size_t begin = at;
        size_t end = at + keyword.size();
        if ((begin == 0 || !IsWordByte(line[begin - 1])) &&
            (end == line.size() || !IsWordByte(line[end])))
            return {};
        // Only the first longer word is kept, but the loop goes on, as a later occurrence that
        // stands alone still overrules it.
        if (first.empty()) {
            while (begin > 0 && IsWordByte(line[begin - 1]))
                --begin;
            while (end < line.size() && IsWordByte(line[end]))
                ++end;
            first = line.substr(begin, end - begin);
        }
    }
    return first;
}

// A comment or a line with no element gives an empty text. CheckDropped relies on that to tell a
// line that loses an element from one that loses nothing.
std::string_view ElementKeyword(MenuElement element) {
    switch (element) {
    case MenuElement::Separator:
        return "SEPARATOR";
    case MenuElement::BeginBranch:
        return "BEGIN_BRANCH";
    case MenuElement::EndBranch:
        return "END_BRANCH";
    case MenuElement::Item:
        return "ITEM";
    default:
        return {};
    }
}

size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the Levenshtein table is enough: row[j] is the distance between the part of a
    // read so far and the first j bytes of b, starting from the empty part, which is j insertions
    // away.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left of the cell being filled, which the write to row[j]
        // would otherwise have destroyed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            // The three choices are to delete, to insert, or to replace at no cost when the bytes
            // match. Two swapped letters cost 2, so ITME is two edits from ITEM.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The edit distance when it is at most `limit`, else limit + 1. Only a near
// miss is ever named, and the lengths alone show that a long word is none:
// the full distance of a line-long word would cost its length times the
// keyword's, for every keyword.
size_t EditDistanceWithin(std::string_view a, std::string_view b, size_t limit) {
    // Each edit changes the length by at most one, so the difference in length is a lower bound of
    // the distance. The larger size comes first because an unsigned difference below zero would
    // wrap.
    const size_t nApart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (nApart > limit)
        return limit + 1;
    return std::min(EditDistance(a, b), limit + 1);
}

struct Near {
    std::string_view word;
    size_t nEdits;
};

// The first of `words` nearest to `word`, when one is within `limit` edits.
template <size_t N>
std::optional<Near> Nearest(std::string_view word, const std::array<std::string_view, N>& words,
                            size_t limit) {
    std::optional<Near> best;
    for (std::string_view candidate : words) {
        size_t n = EditDistanceWithin(word, candidate, limit);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (n <= limit && (!best || n < best->nEdits))
            best = Near{candidate, n};
    }
    return best;
}

std::string UpperAscii(std::string_view text) {
    return CDynamicMenu::ToUpperCopy(std::string(text));
}

// What a line's first word was probably meant to be: a keyword in another
// case, or one within two edits of it. Empty when there is no such keyword.
std::string Suggestion(std::string_view line) {
    size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = line.find_first_of(" \t", begin);
    std::string_view word = line.substr(begin, end == std::string_view::npos ? end : end - begin);
    std::string upper = UpperAscii(word);
    // A two-letter word may be just two edits from ITEM, as IT is, so a guess for so short a word
    // would mean little.
    if (upper.size() < 3)
        return {};
    // Upper-casing comes first so that case costs no edits: "Seperator" becomes SEPERATOR, one
    // edit from SEPARATOR, and "item" becomes ITEM, with none.
    std::optional<Near> best = Nearest(upper, kKeywords, 2);
    if (!best)
        return {};
    if (best->nEdits == 0)
        return "; keywords are read in upper case only: write " + std::string(best->word);
    return "; did you mean " + std::string(best->word) + "?";
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    // Most texts are ASCII throughout: eight bytes at a time, up to the
    // first word that holds a byte above 127.
    for (std::uint64_t nWord; i + 8 <= text.size(); i += 8) {
        std::memcpy(&nWord, text.data() + i, 8);
        // The mask picks the top bit of each of the eight bytes, so byte order does not matter.
        // The break leaves i at the start of this word, and the loop below goes through it again
        // byte by byte.
        if (nWord & 0x8080808080808080ull)
            break;
    }
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        size_t n;
        // The range allowed for the second byte. A few lead bytes narrow it, and this is what
        // keeps out overlong forms, surrogates and values past the last code point; later bytes
        // take the full range.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // Bytes 80 to BF cannot begin a character, C0 and C1 could only begin overlong forms,
            // and F5 to FF begin nothing.
            return false;
        }
        // The last byte of the sequence would be at i + n. For a text of just E2 82, n is 2 and
        // the size is 2, so the cut-off character is refused before a byte past the end is read.
        if (i + n >= text.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            // ED A0 80, a surrogate, fails here at its second byte, since A0 is above the 9F set
            // for ED.
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += n + 1;
    }
    return true;
}

// Which of kFunctionWords have each length: a word is compared with those of
// its own length only, and most are refused or taken on that alone.
constexpr auto kFunctionWordsOfLength = [] {
    std::array<unsigned, 16> masks{};
    // NONE is word 3 and OPEN is word 5, so the mask for length 4 is 8 + 32 = 40. Being worked out
    // at compile time, a word too long for the table would stop the build.
    for (size_t i = 0; i < kFunctionWords.size(); ++i)
        masks[kFunctionWords[i].size()] |= 1u << i;
    return masks;
}();

// An exact match, case and blanks included: "run" and "RUN " are both refused.
bool IsFunctionWord(std::string_view word) {
    if (word.size() >= kFunctionWordsOfLength.size())
        return false;
    // Each turn clears the lowest set bit. For a four-letter word the mask 40 gives word 3, NONE,
    // and then word 5, OPEN. A length that no word has gives 0 and no comparison at all.
    for (unsigned nMask = kFunctionWordsOfLength[word.size()]; nMask != 0; nMask &= nMask - 1) {
        if (kFunctionWords[static_cast<size_t>(std::countr_zero(nMask))] == word)
            return true;
    }
    return false;
}

std::string OpenFailureText(MenuOpenFailure failure, int nErrno) {
    switch (failure) {
    case MenuOpenFailure::Missing:
        return "no such file";
    case MenuOpenFailure::NoPermission:
        return "permission denied";
    case MenuOpenFailure::Directory:
        return "it is a directory";
    case MenuOpenFailure::NotRegularFile:
        return "it is not a regular file (a FIFO, a device or a socket); only a regular file "
               "is read";
    case MenuOpenFailure::Other:
        break;
    }
    // An errno of 0 names no failure, and its text would read as if nothing had gone wrong, so a
    // general wording takes its place.
    return nErrno != 0 ? std::string(std::strerror(nErrno)) : "it cannot be opened";
}

// Zero takes the plural form, as in "0 items".
std::string Plural(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace

// The callbacks all run inside the load, and Finish adds the findings that need the whole file.
// The result is false only when m_strError is set, so a file with warnings still gives true.
// Nothing here resets the findings, counts or remembered lines, so a second file checked with the
// same object would add to the first.
bool CMenuChecker::Check(const char* pszPath, CDynamicMenu& menu) {
    return Finish(pszPath, menu.LoadFromFile(pszPath, this));
}

std::string CMenuChecker::Report(std::string_view path) const {
    std::string out;
    for (const Finding& finding : m_findings) {
        out += std::string(path) + ":" + std::to_string(finding.nLine) +
               ": warning: " + finding.strMessage + " [" + finding.strKind + "]\n";
    }
    out += std::string(path) + ": ";
    // An error takes the place of the summary line only: warnings found before a read failure are
    // still listed above it.
    if (!m_strError.empty())
        return out + "error: " + m_strError + "\n";
    // This counts the findings that were kept, while m_nFindings also counts those Add let go once
    // m_nKeep was reached.
    out += m_findings.empty() ? std::string("no findings")
                              : Plural(static_cast<int>(m_findings.size()), "warning", "warnings");
    return out + "; " + Plural(m_nItems, "item", "items") + ", " +
           Plural(m_nBranches, "submenu", "submenus") + "\n";
}

void CMenuChecker::Add(int nLine, std::string_view kind, std::string message) {
    ++m_nFindings;
    if (m_findings.size() == m_nKeep) {
        // The one of the latest line goes, the earlier-added among equals
        // stays: the kept ones are those a stable sort by line puts first.
        auto latest = m_findings.end();
        for (auto it = m_findings.begin(); it != m_findings.end(); ++it) {
            // Taking the later one on equal lines makes the last-added of them the one to go.
            if (latest == m_findings.end() || it->nLine >= latest->nLine)
                latest = it;
        }
        // A new finding on the same line as the latest kept one was added after it and would sort
        // behind it, so it is the one left out. The end iterator is what an m_nKeep of 0 gives,
        // and it must not be followed or erased.
        if (latest == m_findings.end() || latest->nLine <= nLine)
            return;
        // Erasing in place keeps the others in the order they were added, which the stable sort in
        // Finish needs.
        m_findings.erase(latest);
    }
    m_findings.push_back({nLine, std::string(kind), std::move(message)});
}

// A cut line goes on even when its bytes hold nothing of note, since the cut itself is the
// finding.
void CMenuChecker::OnLine(int nLine, std::string_view line, bool bCut) {
    if (bCut || HoldsLineFinding(line))
        CheckLineBytes(nLine, line, bCut);
}

// The three tests are independent, so one line may bring three findings. The line must come
// without its line end, or each line of a CR LF file would be reported for its CR.
void CMenuChecker::CheckLineBytes(int nLine, std::string_view line, bool bCut) {
    if (bCut)
        Add(nLine, "long-line",
            "the line is longer than " + std::to_string(CDynamicMenu::MAX_LINE_LENGTH) +
                " bytes and the rest of it is not read, keywords included; split it or "
                "shorten it");
    if (line.find('\r') != std::string_view::npos)
        Add(nLine, "bare-cr",
            "the line holds a CR that ends no line: only LF or CR LF ends a line, so what "
            "follows the CR belongs to this line; save the file with LF or CR LF line ends");
    if (line.find('\0') != std::string_view::npos)
        Add(nLine, "nul", "the line holds a NUL byte, which no menu text can show; remove it");
}

void CMenuChecker::OnElementLine(int nLine, std::string_view line, MenuElement element,
                                 std::size_t nAt) {
    if (element == MenuElement::None) {
        CheckPassedOver(nLine, line);
        return;
    }
    if (element == MenuElement::Comment) {
        // A comment mark in front of every keyword is a line commented out on
        // purpose; a keyword in front of the mark was meant to be read.
        const size_t nMark = nAt;
        // For "ITEM C# notes" the mark is at 6 and ITEM at 0, so the line is reported. For "# ITEM
        // old" the mark is at 0, nothing can stand before it, and the line passes.
        for (MenuElement meant : {MenuElement::Separator, MenuElement::BeginBranch,
                                  MenuElement::EndBranch, MenuElement::Item}) {
            std::string_view keyword = ElementKeyword(meant);
            // A keyword that is not there gives npos, the largest value, so this one comparison
            // also rules out its absence.
            if (line.find(keyword) < nMark) {
                std::string mark = line.substr(nMark, 2) == "//" ? "//" : "#";
                Add(nLine, "comment-hides",
                    "this line is a comment because it holds '" + mark +
                        "' (a comment mark counts anywhere in a line), so its " +
                        std::string(keyword) + " is not read; put comments on lines of their own" +
                        (mark == "#" ? ", and write no '#' in names" : ""));
                // One finding per line is enough, even when several keywords stand before the
                // mark.
                break;
            }
        }
        return;
    }
    std::string_view keyword = ElementKeyword(element);
    std::string_view word = LongerWord(line, keyword, nAt);
    if (!word.empty())
        Add(nLine, "keyword-in-word",
            Quoted(word) + " holds " + std::string(keyword) +
                ", which counts even inside a longer word, so this line is read as " +
                std::string(keyword) + "; write " + std::string(keyword) +
                " as a word of its own, or start the line with '//' if it is not meant so");
    // Kept for CheckDropped, which names this line when the one after it turns out to hold no
    // name.
    if (element == MenuElement::BeginBranch)
        m_nBeginLine = nLine;
    if (element == MenuElement::Item) {
        m_nItemLine = nLine;
        // Only where the line's first space stands against ITEM is needed
        // later, not the line itself.
        const size_t nSpace = FindInLine(line, ' ');
        m_bItemNoSpace = nSpace == std::string_view::npos;
        // In "  ITEM Foo" the first space is at 0 and ITEM at 2, so the name would be " ITEM Foo".
        // With a tab in front, the first space is the one after ITEM and the name is right.
        m_bItemIndented = !m_bItemNoSpace && nSpace < nAt;
        // Zero means that the item has no such line. Without this reset, an item lacking a COMMENT
        // or FUNCTION line would be judged by, and reported on, the lines of the item before it.
        m_nCommentLine = 0;
        m_nFunctionLine = 0;
    }
}

void CMenuChecker::CheckPassedOver(int nLine, std::string_view line) {
    if (IsBlank(line))
        return;
    // The keyword may stand anywhere in the line. The first of the three that is found is the only
    // one reported.
    for (auto [keyword, where] : {std::pair<std::string_view, std::string_view>{
                                      "BRANCH_NAME", "right after its BEGIN_BRANCH line"},
                                  {"COMMENT", "right after its ITEM line"},
                                  {"FUNCTION", "right after its ITEM line, or after its COMMENT "
                                               "line"}}) {
        if (Holds(line, keyword)) {
            Add(nLine, "orphan",
                "a " + std::string(keyword) +
                    " line that belongs to no element is passed over; put it " +
                    std::string(where));
            return;
        }
    }
    std::string suggestion = Suggestion(line);
    Add(nLine, "no-keyword",
        "this line holds no keyword and is passed over" +
            (suggestion.empty() ? std::string("; start a note with '//'") : suggestion));
}

void CMenuChecker::OnConsumedLine(int nLine, std::string_view line, MenuLineUse use,
                                  MenuLineValue value, std::size_t nAt) {
    std::string_view keyword;
    switch (value) {
    case MenuLineValue::Nothing:
        CheckDropped(nLine, line, use);
        return;
    case MenuLineValue::BranchName:
        // These line numbers must be set before the submenu or item itself is reported, since
        // OnBranchOpened and OnItem place their findings on them.
        m_nNameLine = nLine;
        keyword = "BRANCH_NAME";
        break;
    case MenuLineValue::Data:
        m_nCommentLine = nLine;
        keyword = "COMMENT";
        break;
    case MenuLineValue::Function:
        m_nFunctionLine = nLine;
        keyword = "FUNCTION";
        break;
    }
    // The value starts one byte after the keyword, whatever that byte is.
    size_t nAfter = nAt + keyword.size();
    if (nAfter < line.size() && IsWordByte(line[nAfter]))
        Add(nLine, "keyword-in-word",
            std::string(keyword) + " is followed by " + Quoted(line.substr(nAfter, 1)) +
                ", which is skipped as if it were the space: the value starts one byte after " +
                std::string(keyword) + "; write " + std::string(keyword) +
                " and one space before the value");
}

void CMenuChecker::CheckDropped(int nLine, std::string_view line, MenuLineUse use) {
    // Asks what the line would have been on its own, since the element before it has already used
    // it up.
    MenuElement element = CDynamicMenu::ElementOf(line);
    std::string_view keyword = ElementKeyword(element);
    std::string lost;
    if (!keyword.empty()) {
        lost = "this " + std::string(keyword) + " is lost";
        // A lost END_BRANCH changes more than its own line, so the message adds where the
        // following lines end up.
        if (element == MenuElement::EndBranch) {
            // The submenu whose name line this should have been is not in m_open yet, as
            // OnBranchOpened comes only once the name is known. The last entry there is a submenu
            // around it, hence the separate wording.
            if (use == MenuLineUse::BranchName)
                lost += ", so the new submenu runs on to the next END_BRANCH";
            else if (!m_open.empty())
                lost += ", so the submenu opened on line " + std::to_string(m_open.back().nLine) +
                        " stays open and what follows lands in it";
        }
    }
    switch (use) {
    case MenuLineUse::BranchName:
        // Reported whatever the line holds, even a blank or a comment, because the submenu loses
        // its name either way.
        Add(nLine, "branch-name",
            "the line after the BEGIN_BRANCH on line " + std::to_string(m_nBeginLine) +
                " is taken as the submenu's name line and dropped, as it holds no BRANCH_NAME: " +
                (lost.empty() ? "" : lost + ", and ") +
                "the submenu is named NONE; write 'BRANCH_NAME text' right after BEGIN_BRANCH");
        return;
    case MenuLineUse::Attribute:
        if (!lost.empty()) {
            // Two ITEM lines in a row end up here: the second is taken as the attribute line of
            // the first and never becomes an item.
            Add(nLine, "swallowed",
                "this line is taken as the attribute line of the item on line " +
                    std::to_string(m_nItemLine) + ": " + lost +
                    "; give that item a FUNCTION line first (FUNCTION NONE for none)");
        } else if (!IsBlank(line) && element != MenuElement::Comment) {
            Add(nLine, "dropped",
                "this line is taken as the attribute line of the item on line " +
                    std::to_string(m_nItemLine) +
                    " and dropped, as it holds neither COMMENT nor FUNCTION" + Suggestion(line) +
                    "; write 'COMMENT text' or 'FUNCTION word' here");
        }
        return;
    case MenuLineUse::Function:
        if (!lost.empty()) {
            Add(nLine, "swallowed",
                "this line is taken as the function line after the COMMENT on line " +
                    std::to_string(m_nCommentLine) + ": " + lost +
                    "; put a FUNCTION line right after the COMMENT line (FUNCTION NONE for "
                    "none)");
        } else {
            // Unlike the attribute line, a blank or a comment is reported here too: once an item
            // has a COMMENT, the next line is always used as its function line.
            Add(nLine, "comment-no-function",
                "the COMMENT on line " + std::to_string(m_nCommentLine) +
                    " has no FUNCTION line after it, so this line is taken as the item's "
                    "function line and dropped" +
                    Suggestion(line) +
                    "; put 'FUNCTION word' right after the COMMENT line (FUNCTION NONE for "
                    "none)");
        }
        return;
    }
}

void CMenuChecker::OnBranchOpened(int nLine, const CMenuBranch* pBranch) {
    // A null branch means that the submenu was flattened into the one around it. The finding must
    // be added before the push below, so that OpenBranchName names the submenu that really
    // receives the contents.
    if (!pBranch) {
        Add(nLine, "too-deep",
            "this submenu is nested deeper than " + std::to_string(CDynamicMenu::MAX_BRANCH_DEPTH) +
                " levels and gets no submenu of its own: what it holds lands in the submenu " +
                OpenBranchName() + "; nest submenus at most " +
                std::to_string(CDynamicMenu::MAX_BRANCH_DEPTH) + " deep");
        // Entered although it has no submenu of its own: its END_BRANCH pops an entry as well, and
        // without this one it would pop that of an outer submenu.
        m_open.push_back({nLine, true, {}});
        return;
    }
    ++m_nBranches;
    // When the name line was dropped, m_nNameLine may still be that of an earlier submenu. That
    // does no harm, as the name is then NONE, which is valid UTF-8 and brings no finding.
    CheckShownText(m_nNameLine, "the submenu's name", pBranch->GetName());
    m_open.push_back({nLine, false, pBranch->GetName()});
}

// The innermost submenu that is one of its own, as the messages name it.
std::string CMenuChecker::OpenBranchName() const {
    // Goes from the innermost outwards and skips flattened entries, since nothing can land in
    // those.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (!it->bFlattened)
            return Quoted(it->strName) + " opened on line " + std::to_string(it->nLine);
    }
    return {};
}

void CMenuChecker::OnBranchClosed(int nLine) {
    if (m_open.empty())
        return;
    OpenBranch branch = std::move(m_open.back());
    m_open.pop_back();
    // Where reading stopped, what would have closed the submenu is unread.
    if (nLine == 0 && m_nStopLine == 0)
        Add(branch.nLine, "unclosed",
            std::string("the submenu ") + (branch.bFlattened ? "" : Quoted(branch.strName) + " ") +
                "opened here is still open at the end of the file, so it holds everything "
                "after this line; add END_BRANCH where it should end");
}

void CMenuChecker::OnStrayEndBranch(int nLine) {
    Add(nLine, "stray-end",
        "this END_BRANCH is outside any submenu and is passed over; remove it, or add the "
        "BEGIN_BRANCH it belongs to");
}

// Each check is called only once a quick test says it has something to
// say: most items are sound, and the wording of findings stays out of
// their way.
void CMenuChecker::OnItem(int nLine, const CMenuNode& item) {
    ++m_nItems;
    if (m_bItemNoSpace || m_bItemIndented)
        CheckItemLine(nLine, item);
    // An item without a FUNCTION line has no word to judge. Of the valid words only RUN and OPEN
    // start something from the item's data, so only they are looked at further.
    if (m_nFunctionLine != 0) {
        const std::string& function = item.GetFunction();
        if (!IsFunctionWord(function))
            CheckFunctionWord(item);
        else if (function == "RUN")
            CheckStartingItem(nLine, item, Starter::Run);
        else if (function == "OPEN")
            CheckStartingItem(nLine, item, Starter::Open);
    }
    if (!IsUtf8(item.GetName()))
        CheckShownText(nLine, "the item's name", item.GetName());
    // Without a COMMENT line the data did not come from the file, and there would be no line to
    // report it on.
    if (m_nCommentLine != 0 && !IsUtf8(item.GetData()))
        CheckShownText(m_nCommentLine, "the item's data", item.GetData());
    if (item.m_nIndex > MAX_DYNAMIC_INDEX) {
        // Only the first item past the limit and the number of them are kept. Finish makes one
        // finding of them, so a huge menu does not bring one for each item.
        if (m_nUnrouted++ == 0) {
            m_nFirstUnroutedLine = nLine;
            m_nFirstUnroutedIndex = item.m_nIndex;
        }
    }
}

// A name runs from the line's first space, wherever it is, to its end.
void CMenuChecker::CheckItemLine(int nLine, const CMenuNode& item) {
    // "ITEM<tab>Foo" comes here: it has no space, so the name is the whole line, keyword included.
    if (m_bItemNoSpace) {
        Add(nLine, "item-no-space",
            "the line has no space, so the whole line is the item's name: " +
                Quoted(item.GetName()) + "; write 'ITEM name' with a space after ITEM");
    } else if (m_bItemIndented) {
        Add(nLine, "item-indented",
            "the item is named " + Quoted(item.GetName()) +
                ": a name starts after the line's first space, and this line has one in front "
                "of ITEM; indent ITEM lines with tabs, or not at all");
    }
}

void CMenuChecker::CheckFunctionWord(const CMenuNode& item) {
    // Repeats the tests made in OnItem, so the method also holds when called without them.
    if (m_nFunctionLine == 0)
        return;
    const std::string& word = item.GetFunction();
    if (IsFunctionWord(word))
        return;
    std::string message;
    size_t nBegin = word.find_first_not_of(" \t");
    if (nBegin == std::string::npos) {
        message = "the function word is " + std::string(word.empty() ? "empty" : "only blanks") +
                  "; write 'FUNCTION word' with one space, the word being " +
                  std::string(kFunctionWordList);
    } else {
        std::string trimmed = word.substr(nBegin, word.find_last_not_of(" \t") - nBegin + 1);
        // Exact words have already returned, so a match after trimming means that blanks alone are
        // at fault. "FUNCTION" followed by two spaces and RUN gives the word " RUN" and ends up
        // here.
        bool bBlanks = std::find(kFunctionWords.begin(), kFunctionWords.end(), trimmed) !=
                       kFunctionWords.end();
        if (bBlanks) {
            message = Quoted(word) +
                      " is no function word: nothing is trimmed, and the word starts one byte "
                      "after FUNCTION; write 'FUNCTION " +
                      trimmed + "' with one space and nothing after the word";
        } else {
            // Only a near miss is worth a guess.
            std::optional<Near> nearest = Nearest(trimmed, kFunctionWords, 3);
            // The guess must leave more than half of the word as it was. RUM is one edit from RUN,
            // and 2 is less than 3, so RUN is offered; ROM is two edits away, and 4 is not, so the
            // plain list is shown.
            bool bGuess = nearest && nearest->nEdits * 2 < trimmed.size();
            message = Quoted(word) + " is no function word, so the item does nothing; " +
                      (bGuess ? "did you mean " + std::string(nearest->word) + "? The words are "
                              : std::string("write one of ")) +
                      std::string(kFunctionWordList);
        }
    }
    Add(m_nFunctionLine, "function-word", std::move(message));
}

void CMenuChecker::CheckShownText(int nLine, std::string_view what, std::string_view text) {
    // OnItem has already tested its texts, but OnBranchOpened passes the name untested, so the
    // test has to stay here.
    if (!IsUtf8(text))
        Add(nLine, "utf8",
            std::string(what) + " " + Quoted(text) +
                " is not valid UTF-8 and shows as garbled text; save the file as UTF-8");
}

void CMenuChecker::OnOpenFailed(MenuOpenFailure failure, int nErrno) {
    // A text in m_strError is what makes Check return false and Report end in an error line.
    m_strError = "cannot be read: " + OpenFailureText(failure, nErrno);
}

void CMenuChecker::OnReadFailed(int nLine, int nErrno) {
    m_strError = "reading stopped after line " + std::to_string(nLine) + ": " +
                 std::string(std::strerror(nErrno));
}

void CMenuChecker::OnReadStopped(int nLine, MenuReadBound bound) {
    std::string held;
    std::string instead;
    switch (bound) {
    case MenuReadBound::Entries:
        held = "the menu already holds " + std::to_string(CDynamicMenu::MAX_ENTRIES) +
               " entries (items, separators and submenus), as many as a menu may hold";
        instead = "keep the file to " + std::to_string(CDynamicMenu::MAX_ENTRIES) + " entries";
        break;
    case MenuReadBound::Submenus:
        held = "the menu already holds " + std::to_string(CDynamicMenu::MAX_BRANCHES) +
               " submenus, as many as a menu may hold";
        instead = "keep the file to " + std::to_string(CDynamicMenu::MAX_BRANCHES) + " submenus";
        break;
    case MenuReadBound::Bytes:
        // The shift turns bytes into MiB: a bound of 4194304 bytes would be shown as 4.
        held = "the file is larger than " + std::to_string(CMenuLineReader::MAX_FILE_BYTES >> 20) +
               " MiB, as much as is read of a menu file";
        instead = "keep the file smaller";
        break;
    }
    // The finding does not pass through Add, so it is counted here. Held apart in m_stop until
    // Finish has sorted the rest, it cannot be pushed out when the list is full.
    ++m_nFindings;
    m_nStopLine = nLine;
    m_stop = {nLine, "too-large",
              "reading stopped here: " + held +
                  ", so this line and everything after it are left out of the menu; " + instead};
}

// Right only after Finish, when the findings are sorted and the one about stopped reading, if
// there is one, is last. That one comes first in weight, as it means part of the file is not in
// the menu. The pointer leads into m_findings and holds only until that list changes.
const CMenuChecker::Finding* CMenuChecker::Headline() const {
    if (m_findings.empty())
        return nullptr;
    return m_nStopLine != 0 ? &m_findings.back() : &m_findings.front();
}

void CMenuChecker::CheckStartingItem(int nLine, const CMenuNode& item, Starter starter) {
    // Recorded before the data is judged, so that even an item with nothing to start makes Finish
    // look at who can change the file.
    if (m_nFirstStartingLine == 0)
        m_nFirstStartingLine = nLine;
    // Also guards what follows: CheckOpenPath reads the first byte of the data, which must not be
    // empty.
    if (!CheckHasData(nLine, item, starter))
        return;
    if (starter == Starter::Run)
        CheckCommandLine(item);
    else
        CheckOpenPath(item);
}

// False, with a finding, for an item that has nothing to start: no COMMENT
// line leaves it the data NONE.
bool CMenuChecker::CheckHasData(int nLine, const CMenuNode& item, Starter starter) {
    const std::string& data = item.GetData();
    // NONE may have been written in the file or stand for a missing COMMENT line. The data alone
    // cannot tell the two apart, so m_nCommentLine decides the wording below.
    const bool bNone = data == "NONE";
    if (!bNone && !IsBlank(data))
        return true;
    const bool bRun = starter == Starter::Run;
    const std::string word = bRun ? "RUN" : "OPEN";
    const std::string what = bRun ? "command line" : "path or address";
    const std::string effect = bRun ? "runs nothing" : "opens nothing";
    const std::string example = bRun ? "'COMMENT x-terminal-emulator'"
                                     : "'COMMENT ~/notes.txt' or 'COMMENT https://example.org'";
    std::string message;
    if (m_nCommentLine == 0)
        message = "the " + word + " item has no COMMENT line, so it has no " + what + " and " +
                  effect + "; write it on a COMMENT line right after the ITEM line, such as " +
                  example;
    else if (bNone)
        message = "the " + word + " item's COMMENT is NONE, which is no " + what + ", so it " +
                  effect + "; write its " + what + " after COMMENT, such as " + example;
    else
        message = "the " + word + " item's COMMENT is " +
                  std::string(data.empty() ? "empty" : "only blanks") + ", so it " + effect +
                  "; write its " + what + " after COMMENT, such as " + example;
    // Without a COMMENT line the finding goes on the ITEM line, the only place left to point to.
    Add(m_nCommentLine != 0 ? m_nCommentLine : nLine, "no-data", std::move(message));
    return false;
}

// The words are split as the program splits them when it starts the item.
void CMenuChecker::CheckCommandLine(const CMenuNode& item) {
    // Read at the first RUN item that has data and copied, so a file without one never looks, and
    // all programs are sought in the same folders. An unset variable counts as empty.
    if (!m_bReadEnvironment) {
        m_bReadEnvironment = true;
        const char* pszPath = std::getenv("PATH");
        const char* pszHome = std::getenv("HOME");
        m_strSearchPath = pszPath ? pszPath : "";
        m_strHome = pszHome ? pszHome : "";
    }
    const KCommandWords words = KCommandWords::Split(item.GetData(), m_strHome);
    switch (words.GetStatus()) {
    case KCommandWords::Status::kEmpty:
        // Blanks the COMMENT check above does not count as such (a VT, an FF).
        Add(m_nCommentLine, "no-data",
            "the RUN item's command line holds no word, so it runs nothing; write the command "
            "line after COMMENT, such as 'COMMENT x-terminal-emulator'");
        return;
    case KCommandWords::Status::kOpenQuote:
        Add(m_nCommentLine, "open-quote",
            "the command line has a double quote left open at byte " +
                std::to_string(words.OpenQuoteAt() + 1) +
                ", so the RUN item runs nothing; close it with another '\"' (write \\\" for "
                "a quote inside quotes)");
        return;
    case KCommandWords::Status::kWords:
        break;
    }
    // Only the first word names the program; the rest are its arguments and are not checked. There
    // must be a first word, which is why the empty case has returned above.
    CheckProgram(words.Words().front());
}

void CMenuChecker::CheckProgram(const std::string& word) {
    auto found = std::find_if(m_lookedUp.begin(), m_lookedUp.end(),
                              [&word](const LookedUp& l) { return l.strWord == word; });
    if (found == m_lookedUp.end()) {
        // Once the limit is reached, a new word is passed over without a finding, while words
        // already looked up are still answered. This bounds the file system work that one menu can
        // cause.
        if (m_lookedUp.size() == MAX_PROGRAM_LOOKUPS)
            return;
        // An empty result is stored as well, so a program that was found is not sought again for
        // the next item that runs it.
        m_lookedUp.push_back({word, ProgramFinding(word)});
        // Adding may move the list to new memory and leave the old iterator invalid, so it is
        // taken anew.
        found = m_lookedUp.end() - 1;
    }
    // The stored text names no line, so each item that starts the same missing program gets its
    // own finding on its own COMMENT line.
    if (!found->strFinding.empty())
        Add(m_nCommentLine, "no-program", found->strFinding);
}

// What is wrong with the program a command line starts, empty when nothing.
std::string CMenuChecker::ProgramFinding(const std::string& word) {
    const KProgramLookup lookup = KProgramLookup::Find(word, m_strSearchPath, m_strHome);
    // A slash makes the word a path, as it does in a shell, and no slash leaves it to be sought on
    // PATH. The advice differs accordingly.
    const bool bPath = word.find('/') != std::string::npos;
    std::string program = "the program " + Quoted(word);
    if (bPath && lookup.Path() != word)
        program += " (" + CMenuDumper::Escape(lookup.Path()) + ")";
    switch (lookup.GetStatus()) {
    case KProgramLookup::Status::kFound:
        return {};
    case KProgramLookup::Status::kNotFound:
        if (bPath)
            return program + " does not exist, so the RUN item runs nothing; write the path of "
                             "a program, or only its name to find it on PATH";
        return program + " is in no folder of PATH, so the RUN item runs nothing; install it, "
                         "or write the program's full path";
    case KProgramLookup::Status::kNotExecutable:
        break;
    }
    if (!bPath)
        program += ", found on PATH as " + CMenuDumper::Escape(lookup.Path()) + ",";
    return program + " is not a file this user may run, so the RUN item runs nothing; make it "
                     "executable (chmod +x), or write the program that opens it first";
}

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An address starts with a scheme: a letter, then letters, digits, '+', '-'
// or '.', then ':'.
bool StartsWithScheme(std::string_view text) {
    if (text.empty() || !IsAsciiLetter(text.front()))
        return false;
    size_t i = 1;
    while (i < text.size() && (IsAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':';
}

} // namespace

// What OPEN is given is opened as it stands: a relative path names a file
// the person cannot tell from the menu file.
void CMenuChecker::CheckOpenPath(const CMenuNode& item) {
    const std::string& data = item.GetData();
    // Only the first byte counts for a path, so whatever follows the ~ is accepted here. The data
    // cannot be empty, as CheckHasData has refused that.
    if (data.front() == '/' || data.front() == '~' || StartsWithScheme(data))
        return;
    const size_t nBegin = data.find_first_not_of(" \t");
    std::string message = Quoted(data);
    // " /tmp/x" comes here: without its blank it would be an absolute path, so the advice is about
    // the blank and not about the folder.
    if (nBegin != std::string::npos && nBegin > 0)
        message += " starts with a blank, which is kept, so it is a relative path; write the "
                   "path or address right after 'COMMENT '";
    else
        message += " is a relative path: an OPEN item's path starts with / or ~, or is an "
                   "address such as https://example.org; write ~/" +
                   CMenuDumper::Escape(data) + " for one in the home folder";
    Add(m_nCommentLine, "relative-path", std::move(message));
}

// Once per file, and only for a file that has an item to start something:
// the seven built-in words start nothing, so who else can change a file of
// theirs alone does not matter.
void CMenuChecker::CheckFileTrust(const char* pszPath) {
    // The finding concerns the whole file but needs a line to stand on, so it takes that of the
    // first RUN or OPEN item.
    const CMenuFileTrust trust = CMenuFileTrust::Judge(pszPath);
    if (trust.IsTrusted())
        return;
    // Here nothing is known about the owners or permissions, so the message gives only the reason
    // and no advice on changing them.
    if (trust.GetFault() == CMenuFileTrust::Fault::Unexamined) {
        Add(m_nFirstStartingLine, "unsafe-file",
            "RUN and OPEN items start nothing from this file, as it cannot be told who else can "
            "change it: " +
                trust.Describe());
        return;
    }
    Add(m_nFirstStartingLine, "unsafe-file",
        "RUN and OPEN items start nothing from this file, as others can change it: " +
            trust.Describe() +
            "; make the file and every folder above it yours or root's, and writable by no one "
            "else" +
            (trust.GetWriters() != 0 ? std::string(" (chmod go-w)") : std::string()));
}

bool CMenuChecker::Finish(const char* pszPath, bool bOpened) {
    // With nothing read there is nothing to judge as a whole. The result is false when
    // OnOpenFailed has left its text.
    if (!bOpened)
        return m_strError.empty();
    // This finding and the next are about lines long past, so both must be added before the sort
    // below.
    if (m_nFirstStartingLine != 0)
        CheckFileTrust(pszPath);
    if (m_nUnrouted > 0) {
        // With three such items the text reads "and the 2 items after it are"; with one, this part
        // is empty and the verb is "is".
        std::string others =
            m_nUnrouted > 1 ? " and the " + Plural(m_nUnrouted - 1, "item", "items") + " after it"
                            : std::string();
        Add(m_nFirstUnroutedLine, "unrouted",
            "item number " + std::to_string(m_nFirstUnroutedIndex) + others +
                (m_nUnrouted > 1 ? " are" : " is") +
                " shown, but choosing them does nothing: only items 0 to " +
                std::to_string(MAX_DYNAMIC_INDEX) + " run their function; keep to " +
                std::to_string(MAX_DYNAMIC_INDEX + 1) + " items");
    }
    // Findings on the same line keep the order in which the callbacks added them, as the sort is
    // stable. Add counts on that order when it decides which finding to let go.
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const Finding& a, const Finding& b) { return a.nLine < b.nLine; });
    // No finding is on a later line: reading ended there.
    if (m_nStopLine != 0)
        m_findings.push_back(std::move(m_stop));
    // Reading that stopped at a bound is a warning and still gives true, while a failed read has
    // set m_strError and gives false.
    return m_strError.empty();
}
