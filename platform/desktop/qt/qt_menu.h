// A popup snapshot as a QMenu: separators, submenus, the pictures in the
// check-mark place, the bold default entry, '&' mnemonics and disabled
// entries. Each string entry's action carries its command id as data.
#pragma once

#include "platform/desktop/desktop.h"

#include <QMenu>

void KQtFillMenu(QMenu& menu, const std::vector<KMenuEntryView>& entries);
// The command id an action of such a menu stands for; 0 for any other.
UINT KQtCommandOf(const QAction* action);
