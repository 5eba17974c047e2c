// Command lines and the words they split into, one row a case: each word in
// brackets, or how the line failed. The home folder is /home/ann throughout.
#include "platform/command_words.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Turns a split into one comparable string. The brackets keep a single empty word, "[]", apart
// from a line without words, "empty".
std::string Split(std::string_view line, std::string_view home = "/home/ann") {
    const KCommandWords split = KCommandWords::Split(line, home);
    switch (split.GetStatus()) {
    case KCommandWords::Status::kEmpty:
        return "empty";
    case KCommandWords::Status::kOpenQuote:
        // A line with an open quote must hand out no words at all, not even those completed before
        // the quote.
        EXPECT_TRUE(split.Words().empty());
        // The position is the zero-based offset of the opening quote: in sh -c "echo it is 6.
        return "open quote at " + std::to_string(split.OpenQuoteAt());
    case KCommandWords::Status::kWords:
        break;
    }
    std::string out;
    for (const std::string& word : split.Words()) {
        // Even an empty word adds its brackets, so the text so far is empty just for the first
        // word and the blank goes between words.
        out += (out.empty() ? "[" : " [") + word + "]";
    }
    return out;
}

struct Case {
    const char* name;
    std::string line;
    const char* words;
};

// Backslashes escape inside quotes alone. In "a\\" b the pair becomes one backslash and the next
// quote closes the word, while in "b\" the quote is escaped and the word stays open. A tilde
// expands when it is unquoted, starts a word, and is followed by a slash, a blank or the end of
// the line.
const Case kCases[] = {
    {"one word", "xterm", "[xterm]"},
    {"blanks separate, however many", "  a \t b   c  ", "[a] [b] [c]"},
    {"tab, LF, CR, VT and FF are blanks", "a\tb\nc\rd\ve\ff", "[a] [b] [c] [d] [e] [f]"},
    {"nothing", "", "empty"},
    {"blanks only", " \t\n\r ", "empty"},

    {"quotes hold blanks in a word", "sh -c \"echo  hi\"", "[sh] [-c] [echo  hi]"},
    {"quoted and plain parts side by side are one word", "a\"b c\"d\"\"e", "[ab cde]"},
    {"an empty quoted word is a word", "a \"\" b", "[a] [] [b]"},
    {"a line of an empty quoted word", "\"\"", "[]"},
    {"escapes inside quotes", R"("\" \` \$ \\")", R"([" ` $ \])"},
    {"a backslash before anything else inside quotes stays", R"("\a\n\ \'")", R"([\a\n\ \'])"},
    {"two backslashes then a quote close the quote", R"("a\\" b)", R"([a\] [b])"},
    {"a backslash outside quotes is plain", R"(a\ b\"c")", R"([a\] [b\c])"},
    {"shell characters are plain", "echo $HOME `id` 'x y' a|b;c *",
     "[echo] [$HOME] [`id`] ['x] "
     "[y'] [a|b;c] [*]"},
    {"a line of a blank in quotes", "\" \"", "[ ]"},

    {"an open quote", "sh -c \"echo", "open quote at 6"},
    {"a quote closed only by an escaped one stays open", R"(a "b\")", "open quote at 2"},
    {"a backslash at the end inside quotes", "a \"b\\", "open quote at 2"},
    {"the first open quote counts, after a closed one", "\"a\" \"b", "open quote at 4"},
    {"a lone quote", "\"", "open quote at 0"},

    {"a ~ alone is the home folder", "ls ~", "[ls] [/home/ann]"},
    {"~/ at the start of a word", "~/bin/run ~/", "[/home/ann/bin/run] [/home/ann/]"},
    {"~ then a quoted part stays", "~\"/x\"", "[~/x]"},
    {"~user stays", "ls ~bob ~bob/x", "[ls] [~bob] [~bob/x]"},
    {"~ inside a word stays", "a~b a/~ a~/b", "[a~b] [a/~] [a~/b]"},
    {"a quoted ~ stays", "\"~\" \"~/x\"", "[~] [~/x]"},
    {"~ after a quoted part stays", "\"\"~/x", "[~/x]"},
    {"~ before a blank of any kind", "~\t~\n", "[/home/ann] [/home/ann]"},
};

TEST(CommandWordsTest, SplitsAsTheTableSays) {
    for (const Case& c : kCases) {
        // The row's name and line are added to the message, since the loop would otherwise not
        // tell which row failed.
        EXPECT_EQ(Split(c.line), c.words) << c.name << ": " << c.line;
    }
}

// An empty home must not turn ~/x into /x, which would be a different path.
TEST(CommandWordsTest, WithNoHomeATildeStaysAsWritten) {
    EXPECT_EQ(Split("ls ~ ~/x", ""), "[ls] [~] [~/x]");
}

TEST(CommandWordsTest, BytesBeyondAsciiAndNulArePlain) {
    EXPECT_EQ(Split("caf\xC3\xA9 \"\xFF\""), "[caf\xC3\xA9] [\xFF]");
    // The s suffix keeps the full length; as a plain literal the line would end at the NUL and the
    // test would see just "a".
    EXPECT_EQ(Split("a\0b c"s), "[a\0b] [c]"s);
}

} // namespace
