// kestro-menu-dump FILE: reads a menu definition file as the tray menu does
// and prints the tree, to see what a file really declares.
#include "menu/check/menu_dumper.h"
#include "menu/dynamic_menu.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestro-menu-dump FILE\n");
        return 2;
    }
    CDynamicMenu menu;
    if (!menu.LoadFromFile(argv[1])) {
        std::fprintf(stderr, "kestro-menu-dump: cannot open %s\n", argv[1]);
        return 1;
    }
    std::string text = CMenuDumper::Dump(menu);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
