// First-run set-up of the settings key, with the check that the registry can
// be written at all.
#pragma once

#include "platform/classlib.h"

// Called once at start-up, before any window exists. When the key is already
// there it returns TRUE and touches nothing, so settings missing from it stay
// missing (the frame keeps its defaults). Otherwise it creates the key, writes
// the layout marker and reads it back: when that fails the user is told and
// the result is FALSE, and the program must end. Then the default period and
// path are written, unchecked, and the result is TRUE.
BOOL InitRegistry();
