// The process entry point. It constructs nothing: the program's one
// application object exists already (a static object), and this runs it.
#include "platform/classlib.h"

int main() {
    static char emptyCommandLine[] = "";
    return AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), emptyCommandLine, SW_SHOWNORMAL);
}
