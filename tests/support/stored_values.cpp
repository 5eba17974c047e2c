/*
 * Reads and writes the program's key through the registry calls, as free functions that need no
 * fixture. Each one opens and closes the key itself, so no handle is kept between calls. A failed
 * open or query is handed back in StoredValue's result, whereas a failed write is reported as a
 * test failure.
 */
#include "tests/support/stored_values.h"

#include <gtest/gtest.h>

bool KeyPresent() {
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(hKey);
    return true;
}

StoredValue Query(const char* name) {
    StoredValue value;
    HKEY hKey;
    value.result = ::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &hKey);
    if (value.result != ERROR_SUCCESS) {
        return value;
    }
    DWORD cb = 0;
    // Asks for type and size first, so that the buffer can be sized before the second call fills
    // it.
    value.result = ::RegQueryValueExA(hKey, name, nullptr, &value.type, nullptr, &cb);
    if (value.result == ERROR_SUCCESS) {
        value.bytes.resize(cb);
        value.result = ::RegQueryValueExA(hKey, name, nullptr, &value.type,
                                          reinterpret_cast<LPBYTE>(value.bytes.data()), &cb);
        value.bytes.resize(cb);
    }
    ::RegCloseKey(hKey);
    return value;
}

void Put(const char* name, DWORD type, const std::string& bytes) {
    HKEY hKey;
    // ASSERT_EQ leaves only this function, so the calling test runs on.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(hKey, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
}

void CreateEmptyKey() {
    HKEY hKey;
    // A key that already exists is merely opened and keeps its values.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
}
