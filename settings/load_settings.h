// The start-up read of the two settings into the main frame's copies.
#pragma once

#include "platform/classlib.h"

// Reads the reload period ("ChkTime") and then the definition file path
// ("ChkPath") from the program's key. Whatever cannot be read keeps the value
// the caller put there, and nothing read is validated.
//
// CMainFrame::LoadSettings() is the one line
//     ::LoadSettings(m_nCheckMinutes, m_strCheckPath);
// (qualified, since the member hides this function inside the class).
void LoadSettings(int& nCheckMinutes, CString& strCheckPath);
