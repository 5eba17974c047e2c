// The store's text form: what is read, what is kept untouched, and what a
// change writes.
#include "platform/winapi/internal/registry_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// A text is read as a store only if it begins with this line. A byte order mark in front or more
// words after it are accepted, but another version number or a blank line ahead of it is not.
const std::string H = "; kestro-registry 1\n";

// The dump is the reader's view of the input, telling keys, values, kept lines and unreadable
// sections apart; the input itself may hold NUL bytes.
struct ParseCase {
    const char* what;
    std::string input;
    std::string dump;
};

// Shows the name of the case on failure, as input and dump would run over many lines.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class RegistryFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RegistryFileParse, DumpsAsExpectedAndWritesBackUnchanged) {
    const ParseCase& c = GetParam();
    const KRegistryFile file = KRegistryFile::Parse(c.input);
    EXPECT_EQ(file.Dump(), c.dump);
    // Writing back is compared only for real stores whose last line is complete. It has to return
    // the original spelling, not the dump's: "hex:00,ff, 7f" is dumped as 00,FF,7F but written as
    // it came.
    if (file.GetForm() == KRegistryFile::Form::Store && c.input.ends_with('\n')) {
        EXPECT_EQ(file.Serialize(), c.input);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RegistryFileParse, ::testing::Values(
    ParseCase{"nothing", "", "empty\n"},
    ParseCase{"blank lines only", "\n  \r\n\t\n", "empty\n"},
    ParseCase{"no header", "[A]\n\"x\"=dword:00000001\n", "foreign\n"},
    ParseCase{"binary", std::string("\x7f" "ELF\0\1\2", 7), "foreign\n"},
    ParseCase{"other version", "; kestro-registry 2\n[A]\n", "foreign\n"},
    ParseCase{"version with junk", "; kestro-registry 1x\n", "foreign\n"},
    ParseCase{"header not first", "\n; kestro-registry 1\n", "foreign\n"},
    ParseCase{"header with text and BOM", "\xEF\xBB\xBF; kestro-registry 1 my settings\n",
              "store\n"},
    ParseCase{"typed values",
              H + "[Software\\Dornhaven\\Kestro]\n\"v\"=sz:\"1.00\"\n\"ChkTime\"=dword:0000000c\n"
                  "\"b\"=hex:00,ff, 7f\n\"e\"=expand_sz:\"%X%\"\n\"m\"=hex(7):61,00\n"
                  "\"n\"=hex(0):\n\"odd\"=hex(4):01,02,03\n",
              "store\nkey [Software\\Dornhaven\\Kestro]\n  value \"v\" sz:\"1.00\"\n"
              "  value \"ChkTime\" dword:0000000C\n  value \"b\" hex:00,FF,7F\n"
              "  value \"e\" expand_sz:\"%X%\"\n  value \"m\" hex(7):61,00\n"
              "  value \"n\" hex(0):\n  value \"odd\" hex(4):01,02,03\n"},
    ParseCase{"escapes", H + "[A%5Bb%5D\\%C3%A9]\n\"q\\\"\\\\\\x0A\"=sz:\"a\\x00b\"\n",
              "store\nkey [A%5Bb%5D\\%C3%A9]\n  value \"q\\\"\\\\\\x0A\" sz:\"a\\x00b\"\n"},
    ParseCase{"CR LF and spaces", H + "  [A]  \r\n  \"x\" = sz:\"hi\"  \r\n",
              "store\nkey [A]\n  value \"x\" sz:\"hi\"\n"},
    ParseCase{"root section", H + "[]\n\"x\"=dword:1\n",
              "store\nkey []\n  value \"x\" dword:00000001\n"},
    ParseCase{"comments and unknown forms kept",
              H + "# about\n[A]\n; note\n\"x\"=qword:01\n\"y\"=sz:\"\\q\"\n\"z\"=dword:123456789\n"
                  "\"w\"=hex:1,2\nplain\n\"ok\"=sz:\"\"\n",
              "store\n  kept \"# about\"\nkey [A]\n  kept \"; note\"\n  kept \"\\\"x\\\"=qword:01\"\n"
              "  kept \"\\\"y\\\"=sz:\\\"\\\\q\\\"\"\n  kept \"\\\"z\\\"=dword:123456789\"\n"
              "  kept \"\\\"w\\\"=hex:1,2\"\n  kept \"plain\"\n  value \"ok\" sz:\"\"\n"},
    ParseCase{"value before any section is kept", H + "\"x\"=dword:1\n",
              "store\n  kept \"\\\"x\\\"=dword:1\"\n"},
    ParseCase{"a later value of the same name is kept, in any case and section",
              H + "[A]\n\"x\"=dword:1\n\"X\"=dword:2\n[a]\n\"x\"=dword:3\n\"y\"=dword:4\n",
              "store\nkey [A]\n  value \"x\" dword:00000001\n  kept \"\\\"X\\\"=dword:2\"\n"
              "key [a]\n  kept \"\\\"x\\\"=dword:3\"\n  value \"y\" dword:00000004\n"},
    ParseCase{"unreadable section header keeps its values unread",
              H + "[A\\\\B]\n\"x\"=dword:1\n[A%2]\n[A%00]\n[A%5CB]\n[C]\n\"y\"=dword:2\n",
              "store\nunread \"[A\\\\\\\\B]\"\n  kept \"\\\"x\\\"=dword:1\"\nunread \"[A%2]\"\n"
              "unread \"[A%00]\"\nunread \"[A%5CB]\"\nkey [C]\n  value \"y\" dword:00000002\n"},
    ParseCase{"a header with more after it keeps the values below it from the key above",
              H + "[X]\n\"a\"=dword:1\n[Y] ; note\n\"b\"=dword:2\n[Z\n\"c\"=dword:3\n",
              "store\nkey [X]\n  value \"a\" dword:00000001\nunread \"[Y] ; note\"\n"
              "  kept \"\\\"b\\\"=dword:2\"\nunread \"[Z\"\n  kept \"\\\"c\\\"=dword:3\"\n"},
    ParseCase{"last line without LF", H + "[A]\n\"x\"=dword:1",
              "store\nkey [A]\n  value \"x\" dword:00000001\n"}),
    [](const auto& p) {
        // GoogleTest takes only letters, digits and underscores in a name, so "last line without
        // LF" becomes last_line_without_LF. The cast matters because isalnum is undefined for a
        // negative char.
        std::string name;
        for (char c : std::string(p.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });
// clang-format on

KRegistryValue Sz(std::string name, std::string data) {
    // Type 1 is the one the store writes as sz.
    return {std::move(name), 1, std::move(data)};
}

// Five changes are made to one text so that the places they choose can be read off a single
// result.
TEST(RegistryFile, ChangesLeaveKeptLinesInTheirPlace) {
    KRegistryFile file = KRegistryFile::Parse(H + "# mine\n[A]\n\"x\"=sz:\"1\"\n; end of A\n\n"
                                                  "[Other%]\n\"q\"=sz:\"?\"\n[B]\n");
    // Key and value are both found in spite of their case, so the data changes on the existing
    // line and "x" keeps its spelling.
    file.SetValue({"a"}, Sz("X", "2"));
    // A new value goes after the last one in its section, which puts it ahead of the closing
    // comment and the blank line.
    file.SetValue({"A"}, Sz("new", "3"));
    // This section has no values, so the new one follows its header directly. The unreadable
    // section above it keeps its own line.
    file.SetValue({"B"}, Sz("b", "4"));
    file.SetValue({"C", "D"}, Sz("c", "5"));
    // So far C exists only as the parent of D, so it gets a section of its own, spelled with the
    // capital letter already stored.
    file.SetValue({"c"}, Sz("top", "6"));
    EXPECT_EQ(file.Serialize(), H + "# mine\n[A]\n\"x\"=sz:\"2\"\n\"new\"=sz:\"3\"\n; end of A\n\n"
                                    "[Other%]\n\"q\"=sz:\"?\"\n[B]\n\"b\"=sz:\"4\"\n\n"
                                    "[C\\D]\n\"c\"=sz:\"5\"\n\n[C]\n\"top\"=sz:\"6\"\n");
}

TEST(RegistryFile, EveryByteOfNamesAndDataRoundTripsAsPrintableText) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    std::string part; // a key part may hold any byte but NUL and backslash
    for (int b = 1; b < 256; ++b) {
        if (b != '\\') {
            part += static_cast<char>(b);
        }
    }
    // The 254 bytes are split into parts of 200 and 54, so the separator between parts is tried
    // together with the escapes.
    const KRegistryPath key = {part.substr(0, 200), part.substr(200)};
    KRegistryFile file = KRegistryFile::Parse("");
    file.SetValue(key, Sz(all, all));
    file.SetValue(key, {"bin", 3, all});
    const std::string text = file.Serialize();
    // Only line feeds that end lines may appear raw. All other control bytes and those from 0x7F
    // up have to be escaped, which keeps the file printable.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        ASSERT_TRUE(u == '\n' || (u >= 0x20 && u <= 0x7E)) << "raw byte " << int(u);
    }
    const KRegistryFile again = KRegistryFile::Parse(text);
    ASSERT_NE(again.FindValue(key, all), nullptr);
    EXPECT_EQ(again.FindValue(key, all)->data, all);
    ASSERT_NE(again.FindValue(key, "bin"), nullptr);
    EXPECT_EQ(again.FindValue(key, "bin")->data, all);
    // The first object was filled by calls and the second by reading, so equal dumps show that
    // nothing is added or lost on the way through the text.
    EXPECT_EQ(again.Dump(), file.Dump());
}

// The writer looks at a text eight bytes at a time: every byte, at every
// place within those eight and across their edge, is written as it would be
// one at a time.
TEST(RegistryFile, EveryByteIsQuotedAloneAtEveryPlaceOfALongText) {
    // A plain reference version that handles one byte at a time, to compare with the writer's. A
    // quote or backslash gets a backslash in front, and a line feed becomes \x0A. The buffer holds
    // those four characters and the closing NUL.
    const auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (c >= 0x20 && c <= 0x7E) {
                out += ch;
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        return out + "\"";
    };
    for (int b = 0; b < 256; ++b) {
        // Places 0 to 17 cover two full groups of eight and the start of a third, while the 24
        // characters leave ordinary text after the byte in each case.
        for (std::size_t at = 0; at < 18; ++at) {
            std::string text(24, 'a');
            text[at] = static_cast<char>(b);
            KRegistryFile file = KRegistryFile::Parse("");
            file.SetValue({"K"}, Sz("v", text));
            const std::string written = file.Serialize();
            // The value is the last line of the text, so comparing the end is enough and the
            // header and section need not be repeated.
            ASSERT_TRUE(written.ends_with("\"v\"=sz:" + quoted(text) + "\n"))
                << "byte " << b << " at " << at << ": " << written;
        }
    }
}

TEST(RegistryFile, NamesThatLookLikeSyntaxStayData) {
    KRegistryFile file = KRegistryFile::Parse("");
    // Key, value name and data each try to close their own syntax and begin a new section.
    file.SetValue({"A]\n[Evil"}, Sz("x\"=sz:\"1\n[Evil2]\n\"y", "\n[Evil3]\n"));
    const KRegistryFile again = KRegistryFile::Parse(file.Serialize());
    // Key names escape brackets and line feeds with a percent sign, while value names and data use
    // \x0A and may keep their brackets, since those sit inside quotes. One key and one value come
    // back.
    EXPECT_EQ(again.Dump(),
              "store\n  kept \"\"\nkey [A%5D%0A%5BEvil]\n"
              "  value \"x\\\"=sz:\\\"1\\x0A[Evil2]\\x0A\\\"y\" sz:\"\\x0A[Evil3]\\x0A\"\n");
}

TEST(RegistryFile, KeysExistThroughTheirSubkeysAndDeleteWithTheirLines) {
    // The parent's own section comes after its child's and is spelled differently, so neither
    // order nor case may matter.
    KRegistryFile file = KRegistryFile::Parse(H + "[Software\\Vendor\\App]\n\"x\"=dword:1\n"
                                                  "[software\\vendor]\n; vendor note\n");
    EXPECT_TRUE(file.KeyExists({}));
    // There is no [Software] line; the key exists because longer paths begin with it.
    EXPECT_TRUE(file.KeyExists({"SOFTWARE"}));
    EXPECT_TRUE(file.KeyExists({"Software", "Vendor", "app"}));
    // Paths are compared part by part, so "Vend" does not match the beginning of "Vendor".
    EXPECT_FALSE(file.KeyExists({"Software", "Vend"}));
    EXPECT_FALSE(file.KeyExists({"Software", "Vendor", "App", "Sub"}));
    EXPECT_TRUE(file.HasSubKeys({"Software", "Vendor"}));
    EXPECT_FALSE(file.HasSubKeys({"Software", "Vendor", "App"}));

    // A new key takes the spelling already stored for the keys above it.
    EXPECT_TRUE(file.CreateKey({"SOFTWARE", "VENDOR", "Other"}));
    // The result tells whether a key was made, so the second call, which finds it, returns false.
    EXPECT_FALSE(file.CreateKey({"software", "vendor", "other"}));
    // At this level a key with subkeys can be deleted: its own section and note go, while the
    // sections of its subkeys remain and keep it in existence.
    EXPECT_TRUE(file.DeleteKey({"software", "vendor"}));
    EXPECT_EQ(file.Serialize(),
              H + "[Software\\Vendor\\App]\n\"x\"=dword:1\n[Software\\Vendor\\Other]\n");

    // The last subkey goes, the key above it stays, spelled as it was.
    EXPECT_TRUE(file.DeleteKey({"software", "vendor", "app"}));
    // No line names the parent any longer once this subkey goes, so the parent is given a section
    // of its own; without it, the key would vanish along with its last child.
    EXPECT_TRUE(file.DeleteKey({"software", "vendor", "other"}));
    EXPECT_FALSE(file.DeleteKey({"software", "vendor", "other"}));
    EXPECT_TRUE(file.KeyExists({"Software", "Vendor"}));
    EXPECT_FALSE(file.HasSubKeys({"Software", "Vendor"}));
    EXPECT_EQ(file.Serialize(), H + "[Software\\Vendor]\n");
}

TEST(RegistryFile, DeletingAValueRemovesTheSpellingsKeptBehindIt) {
    // The second line is kept but not read, because "x" already has a value. If only the first
    // were removed, the next reading would take "X" for the value and the deleted name would
    // return as 2.
    KRegistryFile file = KRegistryFile::Parse(H + "[A]\n\"x\"=dword:1\n\"X\"=dword:2\n; c\n");
    EXPECT_TRUE(file.DeleteValue({"a"}, "x"));
    EXPECT_FALSE(file.DeleteValue({"a"}, "x"));
    // The text is read afresh because a leftover spelling would come to life only then.
    const KRegistryFile again = KRegistryFile::Parse(file.Serialize());
    EXPECT_EQ(again.FindValue({"A"}, "x"), nullptr);
    EXPECT_EQ(again.Serialize(), H + "[A]\n; c\n");
}

} // namespace
