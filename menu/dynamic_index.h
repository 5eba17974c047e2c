// The items that answer when chosen: those numbered 0 to MAX_DYNAMIC_INDEX.
// The items after them are shown but run nothing. A fact of the menu, which
// its readers share: the popup gives the routed ones their command ids
// (menu/popup/dynamic_ids.h), the checker warns about the others.
#pragma once

inline constexpr int MAX_DYNAMIC_INDEX = 100;
