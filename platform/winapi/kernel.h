// Kernel operations: system message texts, local memory, integer helpers,
// string helpers and the module handle of the program.
#pragma once

#include "platform/winapi/error.h"
#include "platform/winapi/types.h"

#include <cstdarg>
#include <cstring>

using SIZE_T = std::size_t;

// Byte-wise filling and copying of records. The pointer goes through void*
// on purpose: the platform's records hold handles, which the compiler counts
// as non-trivial members, yet their bytes may be cleared and copied freely.
#define ZeroMemory(Destination, Length) std::memset(static_cast<void*>(Destination), 0, (Length))
#define FillMemory(Destination, Length, Fill)                                                      \
    std::memset(static_cast<void*>(Destination), (Fill), (Length))
#define CopyMemory(Destination, Source, Length)                                                    \
    std::memcpy(static_cast<void*>(Destination), (Source), (Length))
#define MoveMemory(Destination, Source, Length)                                                    \
    std::memmove(static_cast<void*>(Destination), (Source), (Length))

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_FRENCH 0x0c
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Composes a message from the system's table (FROM_SYSTEM: English texts of the
// error codes in error.h, each ending in CR LF; for the error the latest
// registry call failed with, the settings store's own reason when it gave one,
// which takes no inserts) or from a string (FROM_STRING).
// Inserts %1..%99 take strings, or numbers with !d! !u! !x! !X! !c! !s!; they
// come from Arguments (a va_list*) or, with ARGUMENT_ARRAY, from a DWORD_PTR
// array. Escapes: %0 ends the text, %n CR LF, %r CR, %t tab, %b space,
// %% %. %! the character itself; the width bits are not used. With
// IGNORE_INSERTS the text is copied unchanged. With ALLOCATE_BUFFER, lpBuffer is really an
// LPSTR* that receives a LocalAlloc'ed text the caller frees with LocalFree.
// Returns the length of the text without its NUL, or 0 and the last error
// (ERROR_MR_MID_NOT_FOUND for an unknown code, ERROR_INSUFFICIENT_BUFFER when
// nSize is too small, ERROR_INVALID_PARAMETER for a bad request).
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

// Local memory is plain heap memory whose handle is its address. LocalFree
// returns NULL on success; a pointer that LocalAlloc did not hand out (or one
// already freed) is refused: it is returned and the last error is
// ERROR_INVALID_HANDLE.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);

// nNumber * nNumerator / nDenominator from a 64-bit product, halves rounded
// away from zero; -1 when nDenominator is 0 or the result does not fit 32 bits.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// lstrlenA(NULL) is 0. lstrcpynA copies at most iMaxLength - 1 bytes and always
// terminates (when iMaxLength > 0); it returns lpString1.
int lstrlenA(LPCSTR lpString);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);

// NULL gives the program's module (the one registered with
// kres::RegisterProgramModule); any name gives NULL and ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

// The language that resource lookups ask for first (0x0409 until set).
LANGID GetThreadUILanguage();
LANGID SetThreadUILanguage(LANGID LangId);

// The platform's version: low byte major, next byte minor, high word build.
DWORD GetVersion();
