/*
 * Builds the tables of strings, menus, a dialog and a bitmap that the class library's tests load
 * by number, and hands them to the resource layer as one module. The constant tables hold pointers
 * to one another, and the two long strings are built at run time on first use. The function at the
 * end gathers everything into a single module record and registers it.
 */
#include "tests/platform/classlib/test_resources.h"

#include "platform/winapi.h"

#include <string>

namespace {

// A function-local static, so the pointer taken from c_str() for the string table stays valid
// until the program exits.
const std::string& LongText() {
    static const std::string text(700, 'L');
    return text;
}

// A two-byte character straddles the end of the loader's first buffer.
const std::string& StraddlingText() {
    // The two bytes of U+00E9 sit at offsets 254 and 255 of 260, so a cut after 255 bytes would
    // split them.
    static const std::string text = std::string(254, 'a') + "\xC3\xA9" + "tail";
    return text;
}

// MF_END marks the last entry of its level: the popup ends the bar, and Exit ends the popup.
constexpr kres::MenuEntry kMenuEntries[] = {
    {MF_POPUP | MF_END, 0, "POPUP"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 0xE140, "&About..."},
    {MF_STRING | MF_END, kTestExitId, "&Exit"},
};

constexpr kres::MenuEntry kTitledEntries[] = {
    {MF_POPUP | MF_END, 0, "File"},
    {MF_STRING | MF_END, kTestExitId, "&Exit"},
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr kres::DialogControl kControls[] = {
    {"BUTTON", "OK", -1, IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 60, 50, 14},
    {"BUTTON", "Cancel", -1, IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 60, 50, 14},
    {"EDIT", "", -1, kNameEdit, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100,
     12},
    {"EDIT", "", -1, kCountEdit, kChild | WS_TABSTOP | WS_BORDER, 0, 10, 30, 40, 12},
    {"BUTTON", "Pick", -1, kPickButton, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 120, 10, 40, 14},
};

constexpr kres::Dialog kDialogs[] = {
    {kTestDialogId, "Test", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 180, 80,
     "MS Sans Serif", 8, kControls, sizeof(kControls) / sizeof(kControls[0])},
};

// A 1 x 1 picture, 24 bits per pixel: file header, info header, one padded row.
constexpr unsigned char kBitmapBytes[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,               // file header
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, // info
                                                                  // header...
    4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF,
    0x00, // one red pixel and the row padding
};

// The size is 14 + 40 + 4 = 58 bytes, which must agree with the 58 and the pixel offset 54 in the
// file header.
constexpr kres::Blob kBitmaps[] = {{kTestBitmapId, kBitmapBytes, sizeof(kBitmapBytes)}};

} // namespace

void RegisterClasslibTestResources() {
    static const kres::StringEntry strings[] = {
        {kTitledMenuId, "Framed\nDoc", 11},
        {kLongStringId, LongText().c_str(), LongText().size()},
        {kStraddlingStringId, StraddlingText().c_str(), StraddlingText().size()},
        {0xE000, kTestAppTitle, 7},
    };
    static const kres::Menu menus[] = {
        {kTestMenuId, kMenuEntries, sizeof(kMenuEntries) / sizeof(kMenuEntries[0])},
        {kTitledMenuId, kTitledEntries, sizeof(kTitledEntries) / sizeof(kTitledEntries[0])},
    };
    // The counts are written by hand, so a row added to a table needs its count raised here.
    static const kres::Module module = {
        0x040C, strings, 4, menus, 2, kDialogs, 1, kBitmaps, 1, nullptr, 0, nullptr,
    };
    kres::RegisterProgramModule(module);
}
