// The resource compiler's reading of scripts: every mistake stops it with
// the file, the line and a reason; good scripts give the tables they say.
#include "tools/rc/parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace {

// Two letters and 52 zero bytes make 54 bytes, enough for the parser to take it as a bitmap. The
// same bytes given to ICON must be refused, so the "icon that is a bitmap" row leans on this too.
const std::string kBitmap = "BM" + std::string(52, '\0');
// The length 6 has to be given: the literal begins with a zero byte, so building a string from the
// pointer alone would stop there and give an empty one. With the 16 bytes after it the file is 22
// bytes long.
const std::string kIcon = std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0');

// An in-memory file system, so that the parser tests touch no disk and a missing file is simply a
// name that is not in the map.
struct Files {
    std::map<std::string, std::string> files;

    // The returned function keeps a pointer to this object, not a copy of the map. The object must
    // therefore stay where it is and outlive any parser that holds the reader; files added later
    // are still seen.
    rc::FileReader Reader() const {
        return [this](const std::string& path) -> std::optional<std::string> {
            auto it = files.find(path);
            // An absent name gives no value rather than empty contents, which lets the parser tell
            // "cannot open" from an empty file.
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Parses main.rc beside the given other files; returns the error, or "" when
// the script is good.
std::string Compile(const std::string& script, rc::Script& out,
                    std::map<std::string, std::string> others = {}) {
    Files f;
    // The caller's files go in first and the fixed names are assigned after them, so an entry in
    // `others` called main.rc, ball.bmp or app.ico is replaced by the one set here.
    f.files = std::move(others);
    f.files["main.rc"] = script;
    f.files["ball.bmp"] = kBitmap;
    f.files["app.ico"] = kIcon;
    std::string error;
    // The parser is declared after `f`, so it is destroyed first and its reader never outlives the
    // map it points into.
    rc::Parser parser(f.Reader());
    // The boolean decides and the message is handed on only on failure. Success thus always reads
    // as "", which lets callers write ASSERT_EQ(Compile(...), "") and see the parser's own message
    // when it fails.
    return parser.Parse("main.rc", out, error) ? std::string() : error;
}

// For scripts expected to fail: the tables are dropped, and "" means that the script was accepted.
std::string CompileError(const std::string& script,
                         std::map<std::string, std::string> others = {}) {
    rc::Script out;
    return Compile(script, out, std::move(others));
}

// One row of the table of mistakes: a script and the two parts of the message it must produce. The
// pointers are to string literals, so rows can be copied freely by the test framework.
struct Broken {
    // Also becomes the test's name, with everything but letters and digits turned into '_'. Two
    // rows must still differ after that, since GoogleTest refuses duplicate names within a suite.
    const char* name;
    const char* script;
    const char* where; // "file:line:"
    // May stand anywhere in the message, so a row can give just the telling part of a longer text.
    const char* reason;
};

const Broken kBroken[] = {
    {"unknown keyword", "\nSTRINGTABEL\nBEGIN\nEND\n",
     "main.rc:2:", "unknown keyword 'STRINGTABEL'"},
    {"unknown resource type", "1 MENUU\nBEGIN\nEND\n", "main.rc:1:", "unknown keyword 'MENUU'"},
    {"unknown id before a type", "\n\nIDR_NONE MENU\nBEGIN\nEND\n",
     "main.rc:3:", "unknown identifier 'IDR_NONE'"},
    {"unknown id in a string table", "STRINGTABLE\nBEGIN\n  IDS_NONE \"x\"\nEND\n",
     "main.rc:3:", "unknown identifier 'IDS_NONE'"},
    {"unknown style name", "1 DIALOG 0,0,10,10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n",
     "main.rc:2:", "unknown identifier 'WS_NOSUCH'"},
    {"bad hex number", "STRINGTABLE\nBEGIN\n  0x1G \"a\"\nEND\n",
     "main.rc:3:", "bad number '0x1G'"},
    {"hex prefix alone", "STRINGTABLE\nBEGIN\n  0x \"a\"\nEND\n", "main.rc:3:", "bad number '0x'"},
    {"digit then letters", "STRINGTABLE\nBEGIN\n  12ab \"a\"\nEND\n",
     "main.rc:3:", "bad number '12ab'"},
    {"not an octal digit", "STRINGTABLE\nBEGIN\n  09 \"a\"\nEND\n",
     "main.rc:3:", "bad number '09'"},
    {"number past 32 bits", "STRINGTABLE\nBEGIN\n  0x100000000 \"a\"\nEND\n",
     "main.rc:3:", "number out of range"},
    {"string id past 16 bits", "STRINGTABLE\nBEGIN\n  65536 \"a\"\nEND\n",
     "main.rc:3:", "string id 65536 out of range"},
    {"resource id 0", "0 BITMAP \"ball.bmp\"\n", "main.rc:1:", "resource id 0 out of range"},
    {"unterminated string", "STRINGTABLE\nBEGIN\n  1 \"abc\n  2 \"d\"\nEND\n",
     "main.rc:3:", "unterminated string"},
    {"unterminated string at the end", "STRINGTABLE\nBEGIN\n  1 \"abc",
     "main.rc:3:", "unterminated string"},
    {"unterminated comment", "// fine\n/* starts here\n\n", "main.rc:2:", "unterminated comment"},
    {"unknown escape", "STRINGTABLE\nBEGIN\n  1 \"a\\qb\"\nEND\n",
     "main.rc:3:", "unknown escape '\\q'"},
    {"missing bitmap file", "\n1 BITMAP \"nothere.bmp\"\n",
     "main.rc:2:", "cannot open file 'nothere.bmp'"},
    {"missing icon file", "1 ICON \"nothere.ico\"\n",
     "main.rc:1:", "cannot open file 'nothere.ico'"},
    {"bitmap that is an icon", "1 BITMAP \"app.ico\"\n", "main.rc:1:", "is not a bitmap file"},
    {"icon that is a bitmap", "1 ICON \"ball.bmp\"\n", "main.rc:1:", "is not an icon file"},
    {"missing include", "// x\n#include \"nothere.h\"\n",
     "main.rc:2:", "cannot open include file 'nothere.h'"},
    {"duplicate string id", "STRINGTABLE\nBEGIN\n  1 \"a\"\n  2 \"b\"\n  1 \"c\"\nEND\n",
     "main.rc:5:", "duplicate string id 1"},
    {"duplicate string id across tables",
     "STRINGTABLE\nBEGIN\n  7 \"a\"\nEND\nSTRINGTABLE\nBEGIN\n  7 \"b\"\nEND\n",
     "main.rc:7:", "duplicate string id 7"},
    {"duplicate menu id",
     "5 MENU\nBEGIN\n MENUITEM \"a\", 1\nEND\n5 MENU\nBEGIN\n MENUITEM \"b\", 2\nEND\n",
     "main.rc:5:", "duplicate MENU id 5"},
    {"duplicate dialog id", "9 DIALOG 0,0,1,1\nBEGIN\nEND\n9 DIALOG 0,0,1,1\nBEGIN\nEND\n",
     "main.rc:4:", "duplicate DIALOG id 9"},
    {"duplicate bitmap id", "3 BITMAP \"ball.bmp\"\n3 BITMAP \"ball.bmp\"\n",
     "main.rc:2:", "duplicate BITMAP id 3"},
    {"duplicate icon id", "3 ICON \"app.ico\"\n\n3 ICON \"app.ico\"\n",
     "main.rc:3:", "duplicate ICON id 3"},
    {"empty popup", "1 MENU\nBEGIN\n  POPUP \"P\"\n  BEGIN\n  END\nEND\n",
     "main.rc:5:", "empty menu or popup"},
    {"menu cut short", "1 MENU\nBEGIN\n  POPUP \"P\"\n  BEGIN\n    MENUITEM \"a\", 1",
     "main.rc:5:", "unexpected end of file"},
    {"menu item without id", "1 MENU\nBEGIN\n  MENUITEM \"a\"\nEND\n",
     "main.rc:4:", "expected ','"},
    {"unknown menu option", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n",
     "main.rc:3:", "unknown menu option 'BOLD'"},
    {"control missing a comma", "1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"a\", 1, 2, 3 4, 5\nEND\n",
     "main.rc:3:", "expected ','"},
    {"unknown control statement", "1 DIALOG 0,0,10,10\nBEGIN\n  LABEL \"a\", 1, 2, 3, 4, 5\nEND\n",
     "main.rc:3:", "unknown control statement 'LABEL'"},
    {"unknown control class",
     "1 DIALOG 0,0,10,10\nBEGIN\n  CONTROL \"a\", 1, WIDGET, 0, 1,2,3,4\nEND\n",
     "main.rc:3:", "unknown control class 'WIDGET'"},
    {"coordinate past 16 bits", "1 DIALOG 0,0,40000,10\nBEGIN\nEND\n",
     "main.rc:1:", "out of range"},
    {"unbalanced parenthesis", "STRINGTABLE\nBEGIN\n  (1 + 2 \"a\"\nEND\n",
     "main.rc:3:", "expected ')'"},
    {"#ifndef without #endif", "\n#ifndef GUARD\n#define GUARD\n", "main.rc:2:", "without #endif"},
    {"#endif alone", "\n\n#endif\n", "main.rc:3:", "#endif without #ifdef"},
    {"second #else", "#ifdef X\n#else\n#else\n#endif\n", "main.rc:3:", "second #else"},
    {"#if", "\n#if 1\n#endif\n", "main.rc:2:", "#if is not supported"},
    {"#elif after a false #ifdef", "#ifdef NOPE\n#elif 1\n#endif\n",
     "main.rc:2:", "#elif is not supported"},
    {"unknown directive", "\n#includ \"x.h\"\n", "main.rc:2:", "unknown directive '#includ'"},
    {"redefinition", "#define A 1\n#define A 2\n", "main.rc:2:", "'A' redefined"},
    {"names referring to each other",
     "#define A B\n#define B A\nSTRINGTABLE\nBEGIN\n  A \"x\"\nEND\n",
     "main.rc:5:", "expands too deeply"},
    {"self-referring name", "#define A (A + 1)\nSTRINGTABLE\nBEGIN\n  A \"x\"\nEND\n",
     "main.rc:4:", "too deeply"},
    {"second language", "LANGUAGE 0x0C, 1\n1 BITMAP \"ball.bmp\"\nLANGUAGE 9, 1\n",
     "main.rc:3:", "same language"},
    {"stray character", "STRINGTABLE\nBEGIN\n  1 \"a\" ;\nEND\n",
     "main.rc:3:", "unexpected character ';'"},
    {"string at the start of a statement", "\"text\"\n",
     "main.rc:1:", "unexpected string \"text\""},
    {"CRLF lines are counted", "STRINGTABLE\r\nBEGIN\r\n  1 \"a\r\n",
     "main.rc:3:", "unterminated string"},
    {"translation against the string block",
     "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
     "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x40c, 1200\n "
     "END\nEND\n",
     "main.rc:1:", "does not match the string block"},
    {"version block name not hex",
     "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"french\"\n",
     "main.rc:5:", "8 hex digits"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Broken. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* os) {
    *os << b.name;
}

// Holds no state of its own; it only ties the rows of the table to the test below.
class BrokenScript : public testing::TestWithParam<Broken> {};

TEST_P(BrokenScript, StopsWithFileLineAndReason) {
    const Broken& b = GetParam();
    std::string error = CompileError(b.script);
    // Stops here when the script was accepted, since the two checks after it would only add noise
    // about an empty message.
    ASSERT_FALSE(error.empty()) << "accepted:\n" << b.script;
    // rfind with position 0 can match at the very start only, which makes it a "starts with" test.
    EXPECT_EQ(error.rfind(b.where, 0), 0u) << error;
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Mistakes, BrokenScript, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& param) {
                             std::string name;
                             // Test names may hold only letters, digits and '_', so "#endif alone"
                             // becomes "_endif_alone". The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (const char* c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(RcIncludes, MistakeInAnIncludedFileNamesThatFile) {
    std::string error =
        CompileError("#include \"ids.h\"\n", {{"ids.h", "#define A 1\n#define B 0x\n"}});
    EXPECT_EQ(error.rfind("ids.h:2: bad number '0x'", 0), 0u) << error;
}

TEST(RcIncludes, IncludeOfItselfStops) {
    // The reader hands out the same text again at each #include, so only a limit on the depth of
    // nesting can end this.
    std::string error = CompileError("#include \"main.rc\"\n");
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(RcIncludes, GuardedNamesComeThroughAndKeepTheirValues) {
    // The header is included twice by the script below. On the second pass IDS_H is already
    // defined, so the outer #ifndef must skip to its own #endif, past the complete conditionals
    // nested inside it.
    const char* header = "#ifndef IDS_H\n#define IDS_H\n"
                         "#define IDS_A 0x10\n"
                         "#define IDS_B (IDS_A + 1)\n"
                         "#ifndef IDC_STATIC\n#define IDC_STATIC (-1)\n#endif\n"
                         "#ifdef IDS_H\n#define IDS_C 030\n#else\n#define IDS_C 99\n#endif\n"
                         "#endif // IDS_H\n";
    // IDS_B is followed by a comma and the other two are not: both forms of a string table entry
    // are read.
    std::string script = "#include \"ids.h\"\n#include \"ids.h\"\n"
                         "STRINGTABLE\nBEGIN\n IDS_A \"a\"\n IDS_B, \"b\"\n IDS_C \"c\"\nEND\n"
                         "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", IDC_STATIC, 0,0,1,1\nEND\n";
    rc::Script out;
    ASSERT_EQ(Compile(script, out, {{"ids.h", header}}), "");
    ASSERT_EQ(out.strings.size(), 3u);
    EXPECT_EQ(out.strings[0].id, 16u);
    // The body of IDS_B names IDS_A, so it is worked out through it: 0x10 is 16, plus 1 is 17.
    EXPECT_EQ(out.strings[1].id, 17u);
    EXPECT_EQ(out.strings[2].id, 24u); // 030 is octal, as C reads it
    ASSERT_EQ(out.dialogs[0].controls.size(), 1u);
    // The control's id stays signed, so the usual "no id" value comes out as -1 and not as 65535.
    EXPECT_EQ(out.dialogs[0].controls[0].id, -1);
}

// What a #pragma says and what a skipped region holds is passed over unread:
// a conditional of any form there is skipped whole, and its #endif closes it
// rather than the region around it.
TEST(RcIncludes, SkippedDirectivesAreNotReadAsTokens) {
    rc::Script out;
    ASSERT_EQ(Compile("#pragma warning(disable: 4996) /* a note\nover two lines */\n"
                      "#ifdef NOPE\n#if defined(X) && !Y\n#elif 2\n#else\n#endif\n"
                      "#define LEAKED 1\n#else\n#define KEPT 2\n#endif\n"
                      "#ifdef LEAKED\n#define KEPT 3\n#endif\n"
                      "STRINGTABLE BEGIN KEPT \"x\" END\n",
                      out),
              "");
    ASSERT_EQ(out.strings.size(), 1u);
    EXPECT_EQ(out.strings[0].id, 2u);
    EXPECT_EQ(CompileError("#pragma once /* never closed\n\n").rfind("main.rc:1:", 0), 0u);
}

TEST(RcLines, ByteOrderMarkCrLfAndContinuedDirectivesAreRead) {
    rc::Script out;
    // The backslash stands before "\r\n" rather than a bare "\n", and must still join the two
    // lines so that BASE gets its 100.
    ASSERT_EQ(Compile("\xEF\xBB\xBF// saved with a mark\r\n"
                      "#define BASE \\\r\n    100\r\n"
                      "STRINGTABLE\r\nBEGIN\r\n    BASE \"x\"\r\nEND\r\n",
                      out),
              "");
    ASSERT_EQ(out.strings.size(), 1u);
    EXPECT_EQ(out.strings[0].id, 100u);
    EXPECT_EQ(out.strings[0].text, "x");
    EXPECT_EQ(CompileError("\xEF\xBB\xBF\r\n\r\n1 MENUU\r\n").rfind("main.rc:3:", 0), 0u);
}

TEST(RcStrings, EscapesAndDoubledQuotesGiveTheirBytes) {
    // The literals are raw strings, so their backslashes and doubled quotes reach the parser as
    // typed. The expected bytes are a std::string because one of them holds a zero byte: "nul\0x"
    // is five bytes, as the octal escape ends at the 'x', and its length has to be given. In
    // "\101\x42" octal 101 is 65, 'A', and hex 42 is 66, 'B'. Bytes beyond ASCII pass through
    // unchanged.
    struct Case {
        const char* literal;
        std::string bytes;
    } cases[] = {
        {R"("C:\\")", "C:\\"},
        {R"("Software\\A\\B")", "Software\\A\\B"},
        {R"("one\ntwo")", "one\ntwo"},
        {R"("say ""hi""")", "say \"hi\""},
        {R"("tab\there")", "tab\there"},
        {R"("\101\x42")", "AB"},
        {R"("nul\0x")", std::string("nul\0x", 5)},
        {R"("")", ""},
        {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        rc::Script out;
        // The whole script is on one line: line breaks are not needed between the statements of a
        // string table.
        std::string script = std::string("STRINGTABLE BEGIN 1 ") + c.literal + " END";
        ASSERT_EQ(Compile(script, out), "") << c.literal;
        ASSERT_EQ(out.strings.size(), 1u);
        EXPECT_EQ(out.strings[0].text, c.bytes) << c.literal;
    }
}

TEST(RcExpressions, OperatorsAndNumberForms) {
    // The expression is used as a string id, so results must fit 16 bits; 65535 is the largest,
    // and the table of mistakes refuses 65536. "10 - 3 - 2" is 5 only when read from the left;
    // from the right it would be 9. In "~0 + 2" the ~ binds to the 0 alone, giving 0xFFFFFFFF, and
    // adding 2 wraps around to 1. IDOK, IDCANCEL and the BS_ names are known without any #define
    // in the script.
    struct Case {
        const char* expr;
        std::uint32_t value;
    } cases[] = {
        {"0x3fL", 0x3F},       {"10", 10},        {"1 + 2 | 8", 11}, {"(4 | 1) + 2", 7},
        {"10 - 3 - 2", 5},     {"~0 + 2", 1},     {"-1 + 3", 2},     {"IDOK + IDCANCEL", 3},
        {"0777", 511},         {"65535u", 65535}, {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800},
        {"BS_VCENTER", 0xC00},
    };
    for (const Case& c : cases) {
        rc::Script out;
        std::string script = std::string("STRINGTABLE BEGIN ") + c.expr + " \"x\" END";
        ASSERT_EQ(Compile(script, out), "") << c.expr;
        EXPECT_EQ(out.strings[0].id, c.value) << c.expr;
    }
}

TEST(RcMenus, LastEntryOfEveryLevelCarriesEnd) {
    rc::Script out;
    // Nested three levels deep, with a popup in the middle of its level, so that "last of its
    // level" and "last in the script" are different entries.
    ASSERT_EQ(Compile("1 MENU DISCARDABLE\nBEGIN\n"
                      "  POPUP \"File\"\n  BEGIN\n"
                      "    MENUITEM \"&Open\", 10, CHECKED\n"
                      "    POPUP \"More\", GRAYED\n    BEGIN\n      MENUITEM \"x\", 11\n    END\n"
                      "    MENUITEM SEPARATOR\n"
                      "  END\n"
                      "  MENUITEM \"Help\", 12, INACTIVE\n"
                      "END\n",
                      out),
              "");
    ASSERT_EQ(out.menus.size(), 1u);
    // The tree is stored flat: a popup comes first and its own entries follow it directly, before
    // its next sibling. No counts are kept, so the end flag, 0x80, is what closes a level.
    const auto& items = out.menus[0].items;
    // 0x80 falls on "x", the only entry of More, on the separator that ends File, and on Help,
    // which ends the menu. File and More have later siblings and carry only 0x10 for a popup, More
    // with 0x01 for GRAYED. Popups and separators have no id and get 0.
    struct Expected {
        std::uint32_t flags;
        std::uint32_t id;
        const char* text;
    } expected[] = {
        {0x10, 0, "File"}, {0x08, 10, "&Open"},   {0x10 | 0x01, 0, "More"},
        {0x80, 11, "x"},   {0x800 | 0x80, 0, ""}, {0x02 | 0x80, 12, "Help"},
    };
    // Must stop the test on a mismatch, because the loop indexes `expected` by the size of
    // `items`.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].flags, expected[i].flags) << i;
        EXPECT_EQ(items[i].id, expected[i].id) << i;
        EXPECT_EQ(items[i].text, expected[i].text) << i;
    }
}

TEST(RcDialogs, StatementsResolveTheirImpliedStyles) {
    rc::Script out;
    ASSERT_EQ(Compile("1 DIALOGEX 1, 2, 30, 40\n"
                      "CAPTION \"C\"\nFONT 8, \"MS Sans Serif\", 400, 0, 1\n"
                      "BEGIN\n"
                      "  LTEXT \"l\", 1, 0,0,1,1, SS_NOPREFIX\n"
                      "  RTEXT \"r\", 2, 0,0,1,1\n"
                      "  EDITTEXT 3, 0,0,1,1, ES_AUTOHSCROLL | ES_NUMBER\n"
                      "  DEFPUSHBUTTON \"d\", IDOK, 0,0,1,1, WS_GROUP\n"
                      "  PUSHBUTTON \"p\", IDCANCEL, 0,0,1,1, NOT WS_TABSTOP\n"
                      "  GROUPBOX \"g\", 6, 0,0,1,1\n"
                      "  ICON 145, -1, 7, 13, 20, 20\n"
                      "  CONTROL \"c\", 8, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 0,0,1,1\n"
                      "  CONTROL \"\", 9, EDIT, NOT WS_VISIBLE, 0,0,1,1, WS_EX_CLIENTEDGE\n"
                      "END\n",
                      out),
              "");
    ASSERT_EQ(out.dialogs.size(), 1u);
    // The caption bits 0x00C00000 already contain the border bit 0x00800000, so the two overlap
    // when joined and the whole style comes to 0x80C80040.
    const rc::DialogResource& d = out.dialogs[0];
    // no STYLE: the usual popup frame, plus what CAPTION and FONT imply
    EXPECT_EQ(d.style, 0x80000000u | 0x00800000u | 0x00080000u | 0x00C00000u | 0x40u);
    EXPECT_EQ(d.fontName, "MS Sans Serif");
    EXPECT_EQ(d.pointSize, 8);
    // The 0x50000000 in most rows is WS_CHILD | WS_VISIBLE, given without being asked for; NOT
    // WS_VISIBLE leaves 0x40000000 in the last. The edit control adds up as 0x800000 border,
    // 0x10000 tab stop, 0x2000 ES_NUMBER and 0x80 ES_AUTOHSCROLL. A CONTROL statement implies
    // nothing beyond child and visible, so EDIT written that way has no border or tab stop. The
    // class is stored in capitals even where the script says "Button". A textOrdinal of -1 means
    // that the text is a string, not a number.
    struct Expected {
        const char* cls;
        int id;
        std::uint32_t style;
        int textOrdinal;
    } expected[] = {
        {"STATIC", 1, 0x50020080, -1},   // SS_LEFT | WS_GROUP | SS_NOPREFIX
        {"STATIC", 2, 0x50020002, -1},   // SS_RIGHT | WS_GROUP
        {"EDIT", 3, 0x50812080, -1},     // ES_LEFT | WS_BORDER | WS_TABSTOP + given
        {"BUTTON", 1, 0x50030001, -1},   // BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP
        {"BUTTON", 2, 0x50000000, -1},   // BS_PUSHBUTTON, tab stop taken away
        {"BUTTON", 6, 0x50000007, -1},   // BS_GROUPBOX
        {"STATIC", -1, 0x50000003, 145}, // SS_ICON, text is the icon's number
        {"BUTTON", 8, 0x50010003, -1},   {"EDIT", 9, 0x40000000, -1},
    };
    // Guards the loop's use of `expected` and the fixed indexes 6 and 8 after it.
    ASSERT_EQ(d.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        EXPECT_EQ(d.controls[i].className, expected[i].cls) << i;
        EXPECT_EQ(d.controls[i].id, expected[i].id) << i;
        EXPECT_EQ(d.controls[i].style, expected[i].style) << i;
        EXPECT_EQ(d.controls[i].textOrdinal, expected[i].textOrdinal) << i;
    }
    // Index 6 is the ICON statement, whose four numbers after the id are 7, 13, 20, 20: position
    // first, then size.
    EXPECT_EQ(d.controls[6].cx, 20);
    // Index 8 is the last CONTROL, where the extended style follows the rectangle. It is kept
    // apart from the ordinary style, which the loop has already checked.
    EXPECT_EQ(d.controls[8].exStyle, 0x200u);
}

TEST(RcResources, SameNumberUnderDifferentTypesIsAllowed) {
    rc::Script out;
    // Ids need to be unique only within one type. The duplicates in the table of mistakes share
    // both number and type; here 128 is a string, an icon, a bitmap and a menu at once.
    ASSERT_EQ(Compile("STRINGTABLE BEGIN 128 \"Kestro\" END\n128 ICON \"app.ico\"\n"
                      "128 BITMAP \"ball.bmp\"\n128 MENU BEGIN MENUITEM \"a\", 1 END\n",
                      out),
              "");
    EXPECT_EQ(out.icons.size(), 1u);
    EXPECT_EQ(out.bitmaps.size(), 1u);
    // The icon file is kept whole, header included, byte for byte as the reader gave it.
    EXPECT_EQ(out.icons[0].bytes, kIcon);
}

} // namespace
