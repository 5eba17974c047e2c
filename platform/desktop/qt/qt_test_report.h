// A record of what the Qt desktop shows, for tests that drive the real
// program from outside. Off unless KESTRO_TEST_REPORT names a file; then
// every icon, popup, message box and dialog shown appends one line to it:
//
//   icon<TAB>tip
//   icon-removed
//   popup<TAB>entry<TAB>entry...       an entry is its text, "*" before the
//                                      default one, "-" for a separator, and
//                                      a submenu "text{", its entries, "}"
//   box<TAB>caption<TAB>text
//   balloon<TAB>title<TAB>text         a balloon from the icon, as handed over
//   dialog<TAB>caption<TAB>control...  a control is id@x,y,w,h=text, where it
//                                      sits in the dialog's window
//
// Tabs, line ends and backslashes in texts are written \t, \n and \\.
#pragma once

#include "platform/desktop/desktop.h"

class KQtDialog;

void KQtReportIcon(const std::string& tip);
void KQtReportIconRemoved();
void KQtReportPopup(const std::vector<KMenuEntryView>& entries);
void KQtReportBox(const KMessageBoxRequest& request);
void KQtReportBalloon(const KBalloonView& balloon);
void KQtReportDialog(const KDialogView& view, const KQtDialog& dialog);
