// Prints a menu tree as text, one node a line, indented two spaces a level:
//   ITEM 0 name="Fonts" data="NONE" function="SHOW_FONT"
//   BRANCH -1 name="Dialogs" data="NONE" function="NONE"
// and a last line "next index N". Texts are quoted; the output is plain ASCII:
// \" \\ \r \n \t \0 stand for themselves and every other byte below 0x20 or
// from 0x7F up is written \xNN.
#pragma once

#include "menu/dynamic_menu.h"

#include <string>
#include <string_view>

class CMenuDumper {
public:
    static std::string Dump(const CDynamicMenu& menu);
    static std::string Escape(std::string_view text);

private:
    static void DumpBranch(std::string& out, const CMenuBranch& branch, int nDepth);
};
