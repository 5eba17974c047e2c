// Command ids of the dynamic menu items: an item's id is ID_DYNAMIC_FIRST plus
// its index. Items with a higher index are still shown, but only ids up to
// ID_DYNAMIC_FIRST + MAX_DYNAMIC_INDEX are routed to the item commands.
#pragma once

inline constexpr int ID_DYNAMIC_FIRST = 48000;
inline constexpr int MAX_DYNAMIC_INDEX = 100;
