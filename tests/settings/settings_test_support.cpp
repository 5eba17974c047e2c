/*
 * Gives each settings test its fixture and direct registry access. SetUp first lets the base
 * prepare a private store, then installs the headless desktop and points the one shared
 * application object at it afresh. The static helpers open the key anew on each call: KeyPresent
 * and Query open it for reading, while Put and CreateEmptyKey create it when it is absent.
 */
#include "tests/settings/settings_test_support.h"

#include "platform/classlib.h"

namespace {

// Constructed without a name: the title is the program's AFX_IDS_APP_TITLE.
CWinApp theApp;

} // namespace

void SettingsTest::SetUp() {
    RegistryTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // looked for here.
    if (HasFatalFailure()) {
        return;
    }
    m_desktop.Install();
    // theApp outlives the single test, so a main window left by an earlier one is cleared.
    theApp.m_pMainWnd = nullptr;
    theApp.SetCurrentHandles();
}

bool SettingsTest::KeyPresent() {
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(hKey);
    return true;
}

StoredValue SettingsTest::Query(const char* name) {
    StoredValue value;
    HKEY hKey;
    value.result = ::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &hKey);
    if (value.result != ERROR_SUCCESS) {
        return value;
    }
    DWORD cb = 0;
    // The first call, without a buffer, only asks for the size; the second fetches the bytes.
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

void SettingsTest::Put(const char* name, DWORD type, const std::string& bytes) {
    HKEY hKey;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(hKey, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
}

void SettingsTest::CreateEmptyKey() {
    HKEY hKey;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
}

std::string PatternText(std::size_t n) {
    std::string text;
    text.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Upper and lower case alphabets alternate: i = 0 gives 'A', 26 gives 'a' (65 + 32), 52
        // gives 'A' again.
        text += static_cast<char>('A' + i % 26 + (i / 26 % 2) * ('a' - 'A'));
    }
    return text;
}
