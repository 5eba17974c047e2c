// kestro-menu-check FILE...: reads each menu definition file as the tray menu
// does and prints, compiler fashion, where it means something else than it
// seems to. Exit status 0 when no file has a finding, 1 when some have, 2 when
// a file cannot be read.
#include "menu/check/menu_checker.h"
#include "menu/dynamic_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestro-menu-check FILE...\n");
        return 2;
    }
    int nStatus = 0;
    for (int i = 1; i < argc; ++i) {
        CMenuChecker checker;
        CDynamicMenu menu;
        bool bRead = checker.Check(argv[i], menu);
        std::string report = checker.Report(argv[i]);
        std::fwrite(report.data(), 1, report.size(), stdout);
        nStatus = std::max(nStatus, !bRead ? 2 : checker.Findings().empty() ? 0 : 1);
    }
    return std::fflush(stdout) == 0 ? nStatus : 2;
}
