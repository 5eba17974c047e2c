// How deep the platform's modal loops are nested: what the class library asks
// before a frame goes, since a handler that opened a dialog or box may still
// be running on it.
#pragma once

// How many nested modal loops (dialogs, boxes, popups, common dialogs) are
// running right now; 0 in the program's own loop.
int KModalLoopDepth();
