// The compiled form of a module's resources: plain constant tables that the
// resource compiler (tools/rc) emits as C++ and the platform's resource calls
// read. A module registers its tables once; a test may register tables of
// its own under another instance handle.
#pragma once

#include "platform/winapi/types.h"

namespace kres {

struct StringEntry {
    UINT id;
    const char* text; // bytes in the system code page, not terminated by length
    std::size_t length;
};

// Menus are stored as the platform's menu template is: a flat list in which a
// popup's entries follow it directly and the last entry of each level carries
// MF_END (0x0080). flags holds MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED...
struct MenuEntry {
    UINT flags;
    UINT id;          // 0 for popups and separators
    const char* text; // nullptr for separators
};

struct Menu {
    UINT id;
    const MenuEntry* entries;
    std::size_t count;
};

// A control's text is either a string or a resource number (an icon control
// names its icon this way).
struct DialogControl {
    const char* className; // "BUTTON", "EDIT", "STATIC", ...
    const char* text;      // nullptr when textOrdinal is used
    int textOrdinal;       // -1 unless the text is a resource number
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
};

struct Dialog {
    UINT id;
    const char* caption;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    const char* fontName;
    WORD pointSize;
    const DialogControl* controls;
    std::size_t count;
};

// Bitmaps and icons are the files of res/, embedded byte for byte.
struct Blob {
    UINT id;
    const unsigned char* bytes;
    std::size_t size;
};

struct VersionString {
    const char* name;
    const char* value;
};

struct Version {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD flagsMask;
    DWORD flags;
    DWORD os;
    DWORD fileType;
    DWORD fileSubtype;
    WORD language;
    WORD codePage;
    const VersionString* strings;
    std::size_t count;
};

struct Module {
    WORD language; // every resource of a module is stored under this language
    const StringEntry* strings;
    std::size_t stringCount;
    const Menu* menus;
    std::size_t menuCount;
    const Dialog* dialogs;
    std::size_t dialogCount;
    const Blob* bitmaps;
    std::size_t bitmapCount;
    const Blob* icons; // .ico files; the first icon group is the program's
    std::size_t iconCount;
    const Version* version; // nullptr when the module has none
};

// Registers the program's own tables; returns the instance handle that the
// module's resources are found under. Safe to call during static
// initialisation. Registering the same tables twice returns the same handle.
HINSTANCE RegisterModule(const Module& module);

// Registers the tables as the process's own module (the one a null instance
// handle and AfxFindResourceHandle name).
HINSTANCE RegisterProgramModule(const Module& module);

} // namespace kres
