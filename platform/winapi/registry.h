// Registry operations. HKEY_CURRENT_USER is the user's settings store, one
// text file on disk (see internal/registry_disk.h); the other roots hold nothing.
// Each call returns its error code (ERROR_SUCCESS on success) and leaves the
// last error alone, as the platform's registry calls do. No call throws: one
// that runs out of memory fails with ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include "platform/winapi/error.h"
#include "platform/winapi/types.h"

using REGSAM = DWORD;

inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::FromValue(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::FromValue(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::FromValue(0x80000002u);

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Key names are backslash-separated paths below hKey, compared ignoring ASCII
// case and kept in the case they were created with. An empty or NULL subkey
// names hKey itself. A name that begins or ends with a backslash, or has an
// empty part, or a part longer than 255 bytes, gives ERROR_INVALID_PARAMETER.
// Any right that changes the store (KEY_SET_VALUE, KEY_CREATE_SUB_KEY, ...)
// gives ERROR_ACCESS_DENIED when the store cannot be written.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

// The value keeps exactly the cbData bytes given, whatever its type: a text
// is stored without a terminating NUL unless the caller counts one.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

// Returns exactly the stored bytes and their count in *lpcbData; no NUL is
// added. With lpData NULL only the size (if asked) and the type are given; with
// both NULL the call succeeds exactly when the value exists. A buffer that is
// too small gives ERROR_MORE_DATA with the size needed and is not written.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
