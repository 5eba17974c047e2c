// Resource operations over the compiled tables of resource_table.h: finding a
// resource by type, name and language, string texts, menus, bitmaps, icons
// and dialog templates.
#pragma once

#include "platform/winapi/resource_table.h"
#include "platform/winapi/types.h"

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// Resources are named by number only; a string name is never found. A null
// instance names the program's module. Each resource is stored under its
// module's one language: FindResourceA (and FindResourceExA with a neutral
// language) asks for the thread's UI language and falls back to that one;
// FindResourceExA with any other language fails with
// ERROR_RESOURCE_LANG_NOT_FOUND. String resources are found as the platform
// stores them, in blocks of 16: name n holds ids (n - 1) * 16 to n * 16 - 1.
// LockResource gives the bytes of a bitmap or an icon file, and for the other
// types the compiled record itself (kres::Dialog, kres::Menu, kres::Version,
// kres::StringEntry of the block's first string).
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// Copies at most cchBufferMax - 1 bytes of the text (never splitting a
// character), terminates it and returns the number of bytes copied. A missing
// string gives 0 with the buffer emptied (ERROR_RESOURCE_NAME_NOT_FOUND); a
// null buffer or cchBufferMax <= 0 gives 0 (ERROR_INVALID_PARAMETER).
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// A fresh menu built from the template on every call; the caller owns it.
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);

// Decodes the module's .bmp file into a new bitmap the caller deletes with
// DeleteObject. Malformed data fails with ERROR_RESOURCE_DATA_NOT_FOUND.
HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);

// With a null instance, the system icons IDI_*; with an instance, the module's
// icon group. Icons are shared: the same request gives the same handle for the
// life of the process, and it must not be destroyed.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

namespace kres {

// The dialog template (instance, id) or nullptr (last error set as for
// FindResourceA). A null instance names the program's module.
const Dialog* FindDialog(HINSTANCE instance, LPCSTR name);

// The first registered module, the program's module first, that holds a
// resource of that type and name; NULL when none does. For RT_STRING the name
// is a block number as above.
HINSTANCE FindModuleHolding(LPCSTR name, LPCSTR type);

// The program's module (RegisterProgramModule), or NULL before it is registered.
HINSTANCE ProgramModule();

// The module's tables (a null instance: the program's), or nullptr for an
// unknown instance.
const Module* ModuleOf(HINSTANCE instance);

} // namespace kres
