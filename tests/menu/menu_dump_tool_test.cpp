// The dump tool as a user runs it, and the escaping its output relies on.
#include "menu/check/menu_dumper.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

RunResult RunDump(const std::string& strArgs) {
    return RunTool(KESTRO_MENU_DUMP, strArgs);
}

} // namespace

TEST(MenuDumpTool, PrintsTheTreeOfAFile) {
    // The SEPARATOR comes right after the item's COMMENT line, so it is swallowed as the item's
    // attribute line: the dump shows one item and no separator. The tab, the quotes and the
    // backslash come out escaped.
    TempFile file("ITEM a\tb\r\nCOMMENT \"q\" \\\r\nSEPARATOR\r\n");
    RunResult r = RunDump(std::string("'") + file.Path() + "'");
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.out, "ITEM 0 name=\"a\\tb\" data=\"\\\"q\\\" \\\\\" function=\"NONE\"\n"
                     "next index 0\n");
}

// Exit status 1 is for a file that cannot be opened, 2 for a wrong number of arguments: "a b" is
// two.
TEST(MenuDumpTool, FailsWithAMessage) {
    struct Case {
        const char* args;
        int nExit;
        const char* message;
    } cases[] = {
        {"/nonexistent/menu.dat", 1, "kestro-menu-dump: cannot open /nonexistent/menu.dat\n"},
        {"", 2, "usage: kestro-menu-dump FILE\n"},
        {"a b", 2, "usage: kestro-menu-dump FILE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = RunDump(c.args);
        EXPECT_EQ(r.nExit, c.nExit);
        EXPECT_EQ(r.out, c.message);
    }
}

TEST(MenuDumper, EscapesEveryUnprintableByte) {
    struct Case {
        // A string, so that the row with a NUL byte can hold it. Bytes of valid UTF-8 are escaped
        // one by one as well: the two bytes c3 a9 become two escapes.
        std::string text;
        const char* escaped;
    } cases[] = {
        {"plain text ~", "plain text ~"},
        {"\r\n\t\0"s, "\\r\\n\\t\\0"},
        {"\"\\", "\\\"\\\\"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"\xc3\xa9\xff", "\\xC3\\xA9\\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMenuDumper::Escape(c.text), c.escaped);
}
