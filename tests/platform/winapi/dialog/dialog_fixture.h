// A fresh headless desktop per test and the dialog templates the tests use.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"

#include <gtest/gtest.h>

namespace dlgtest {

// Control ids shared by the Options template and the tests that find its controls by them.
constexpr int kPath = 1007;
constexpr int kMinutes = 1008;
constexpr int kSelect = 1005;
constexpr int kLabel = 1010;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Laid out like the program's Options dialog: OK first in tab order.
inline const kres::DialogControl kOptionsControls[] = {
    {"BUTTON", "OK", -1, IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 139, 65, 50, 14},
    {"BUTTON", "Cancel", -1, IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 199, 65, 50, 14},
    {"EDIT", "", -1, kPath, kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 0, 58, 37,
     130, 12},
    {"STATIC", "Check for modifications every", -1, kLabel, kChild | SS_LEFT | WS_GROUP, 0, 13, 20,
     94, 8},
    {"EDIT", "", -1, kMinutes,
     kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER, 0, 109, 18, 29, 12},
    {"BUTTON", "Notification", -1, 1009, kChild | BS_GROUPBOX, 0, 7, 7, 242, 50},
    {"BUTTON", "Select File", -1, kSelect, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 191, 36, 50, 14},
};

// The valid button comes first, so a control already exists when the unknown class makes the
// creation fail.
inline const kres::DialogControl kBrokenControls[] = {
    {"BUTTON", "OK", -1, IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 50, 14},
    {"NOSUCHCLASS", "", -1, 5, kChild, 0, 10, 30, 50, 14},
};

// One control of each kind the desktop is told of, ids from 2001 in order.
inline const kres::DialogControl kEveryKindControls[] = {
    {"BUTTON", "OK", -1, 2001, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 5, 5, 40, 14},
    {"button", "Go", -1, 2002, kChild | BS_PUSHBUTTON | WS_DISABLED, 0, 5, 20, 40, 14},
    {"BUTTON", "Ask", -1, 2003, kChild | BS_AUTOCHECKBOX, 0, 5, 35, 40, 10},
    {"BUTTON", "Pick", -1, 2004, kChild | BS_AUTORADIOBUTTON, 0, 5, 45, 40, 10},
    {"BUTTON", "&Frame", -1, 2005, WS_CHILD | BS_GROUPBOX, 0, 0, 0, 90, 60},
    {"STATIC", "&Left", -1, 2006, kChild | SS_LEFT, 0, 50, 5, 40, 8},
    {"STATIC", "Mid", -1, 2007, kChild | SS_CENTER, 0, 50, 15, 40, 8},
    {"STATIC", "A&&B", -1, 2008, kChild | SS_RIGHT | SS_NOPREFIX, 0, 50, 25, 40, 8},
    {"STATIC", "", -1, 2009, kChild | SS_ICON, 0, 50, 35, 20, 20},
    {"EDIT", "", -1, 2010, kChild | ES_NUMBER, 0, 5, 60, 40, 12},
    {"EDIT", "", -1, 2011, kChild | ES_READONLY | ES_PASSWORD | WS_TABSTOP, 0, 50, 60, 40, 12},
};

// Without WS_VISIBLE a modeless dialog stays hidden until ShowWindow. DS_SETFONT makes the
// template's font count, and with it the size of a dialog unit.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Tests open these by number: 134 for ordinary use, 135 for the failing creation, 136 for the
// kinds of control.
inline const kres::Dialog kDialogs[] = {
    {134, "Options", kDialogStyle, 0, 0, 0, 256, 86, "MS Sans Serif", 8, kOptionsControls,
     std::size(kOptionsControls)},
    {135, "Broken", kDialogStyle, 0, 0, 0, 100, 50, "MS Sans Serif", 8, kBrokenControls,
     std::size(kBrokenControls)},
    {136, "Every kind", kDialogStyle, 0, 0, 0, 100, 80, "MS Sans Serif", 8, kEveryKindControls,
     std::size(kEveryKindControls)},
};

inline const kres::Module kModule = {
    0x040C, nullptr, 0, nullptr, 0, kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0, nullptr};

// Registers the same module at every call, so a test may ask for the handle as often as it likes.
inline HINSTANCE Instance() {
    return kres::RegisterModule(kModule);
}

class DialogTest : public testing::Test {
protected:
    // The desktop has to be in place before any window call; a derived fixture with its own SetUp
    // calls this one first.
    void SetUp() override { desktop.Install(); }
    KHeadlessDesktop desktop;
};

// A text over 255 characters is cut to fit. A missing control gives an empty string, because the
// call still terminates the buffer.
inline std::string ItemText(HWND dialog, int id) {
    char buffer[256];
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

} // namespace dlgtest
