// A small resource module of the tests' own, registered beside the program's.
#pragma once

#include "platform/winapi/resource_table.h"

namespace restest {

// Strings 1 "Hello", 2 "été" in UTF-8 (5 bytes), 17 "block two", 40 "" ;
// menu 130 (a top-level popup holding a separator, an item, a nested popup
// with two items, and a last item); dialog 134; bitmap 150 (4-bit, 5 x 3) and
// 151 (a broken file); icon 145 (4-bit, 2 x 2).
HINSTANCE Instance();

} // namespace restest
