// A popup snapshot as a QMenu: separators, submenus, the pictures in the
// check-mark place, the bold default entry, '&' mnemonics and disabled
// entries. Each string entry's action carries its command id as data.
#pragma once

#include "platform/desktop/desktop.h"

#include <QChar>
#include <QMenu>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A level of at least this many entries is shown as a KQtLongPopup, not as
// a QMenu: a QMenu looks through all its actions at every one added, which
// makes the build of a long one grow with the square of its length.
constexpr std::size_t kQtLongPopupEntries = 4096;
bool KQtIsLongLevel(const std::vector<KMenuEntryView>& entries);

// An entry's text as a person reads it: up to its tab, with no mnemonic
// marks ("&&" a plain '&').
QString KQtPlainMenuText(std::string_view text);
// The shortcut text after the tab; empty without one.
QString KQtShortcutText(std::string_view text);
// The character the first mnemonic mark stands before, upper-cased as Qt
// compares mnemonics; a null character without one.
QChar KQtMnemonicOf(std::string_view text);

void KQtFillMenu(QMenu& menu, const std::vector<KMenuEntryView>& entries);
// The command id an action of such a menu stands for; 0 for any other.
UINT KQtCommandOf(const QAction* action);
// Tells `chose` of the command of every entry triggered in `menu` or any of
// its submenus (0 for one that is no command), while `receiver` lives.
void KQtOnMenuChosen(QMenu& menu, QObject* receiver, std::function<void(UINT)> chose);
