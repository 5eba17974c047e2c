// The system's message texts for the error codes the platform reports.
#pragma once

#include "platform/winapi/types.h"

#include <string>

// The English text of the code, ending in CR LF, or nullptr when the system
// has none.
const char* KSystemMessageText(DWORD code);

// A fuller account of one failure than the system's text for its code: the
// settings store's own reason (a named pipe where the store should be, a
// lock held by another copy) for the failure of the latest registry call on
// this thread. Until the next registry call, FormatMessageA gives it for that
// code in place of the system's text. An empty text, or a code of
// ERROR_SUCCESS, leaves none.
void KSetErrorDetail(DWORD code, const std::string& text);
// The account for that code, ending in CR LF and taking no inserts; nullptr
// when there is none.
const char* KErrorDetail(DWORD code);
