// The system's message texts for the error codes the platform reports.
#pragma once

#include "platform/winapi/types.h"

// The English text of the code, ending in CR LF, or nullptr when the system
// has none.
const char* KSystemMessageText(DWORD code);
