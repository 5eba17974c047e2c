// Command ids of the dynamic menu items: an item's id is ID_DYNAMIC_FIRST plus
// its index. Items with a higher index than MAX_DYNAMIC_INDEX are still
// shown, but only ids up to ID_DYNAMIC_FIRST + MAX_DYNAMIC_INDEX are routed
// to the item commands.
#pragma once

#include "menu/dynamic_index.h"

inline constexpr int ID_DYNAMIC_FIRST = 48000;
