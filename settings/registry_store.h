// The one way the program reaches its settings: every operation opens the
// program's key below HKEY_CURRENT_USER, does one thing and closes the key
// again. A value that cannot be read leaves its target as it was; a write
// says whether it was made, and a key that can be neither opened nor created
// gets nothing written.
#pragma once

#include "platform/classlib.h"

class CRegistryStore : public CObject {
public:
    // The program's key below HKEY_CURRENT_USER. The string table holds the
    // same text as IDS_REG_KEY, which InitRegistry creates; both must agree.
    static constexpr LPCTSTR REGISTRY_KEY = "Software\\Dornhaven\\Kestro";

    // The longest stored text ReadString takes, in bytes: room for a path in
    // the platform's long form. A longer value is left unread, so the target
    // keeps its text rather than become a cut path naming some other file.
    static constexpr DWORD MAX_TEXT_BYTES = 32768;

    CRegistryStore() = default;

    // Store the text as REG_SZ without a terminating NUL (byte count = length).
    // ERROR_SUCCESS once the value is stored, else the registry's error code
    // (of the open, the creation or the write, whichever failed).
    LONG WriteString(CString strName, CString strText);
    LONG WriteDword(CString strName, DWORD dwValue);

    // The stored bytes up to the value's end or its first NUL, whatever the
    // stored type. Missing, unreadable or longer than MAX_TEXT_BYTES: the
    // target is unchanged.
    void ReadString(CString strName, CString& strTarget);
    // The four stored bytes as a number, whatever the stored type. A value
    // that is missing or not exactly four bytes leaves the target unchanged.
    void ReadDword(CString strName, int& nTarget);

    // TRUE when the key opens with full access and holds the value.
    BOOL ValueExists(CString strName);
    // TRUE when HKEY_CURRENT_USER\strSubKey opens with full access.
    BOOL KeyExists(CString strSubKey);
    // Opens HKEY_CURRENT_USER\strSubKey for writing, creating it if need be.
    void CreateKey(CString strSubKey);
};
