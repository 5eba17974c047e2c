// The builder keeps its ball pictures in function-local static bitmaps that
// are destroyed at exit. The platform's table of GDI objects is a static too,
// and it must be destroyed after them: using it once during static
// initialisation makes it so in these test programs.
#include "platform/winapi/gdi.h"

namespace {

const bool g_bGdiTableFirst = (::GetObjectType(HGDIOBJ()), true);

} // namespace
