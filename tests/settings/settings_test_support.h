// Each settings test runs over its own empty store (the registry tests' private
// settings directory) on the headless desktop, with the application object
// titled from the program's resources. The helpers reach the store through
// the registry calls alone, at the key's literal path.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "tests/registry/registry_test_support.h"

#include <gtest/gtest.h>

#include <string>

inline constexpr const char* kKeyPath = "Software\\Dornhaven\\Kestro";

// What RegQueryValueExA finds under the program's key.
struct StoredValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string bytes;
};

class SettingsTest : public RegistryTest {
protected:
    void SetUp() override;

    static bool KeyPresent();
    static StoredValue Query(const char* name);
    static void Put(const char* name, DWORD type, const std::string& bytes);
    static void CreateEmptyKey();

    KHeadlessDesktop m_desktop;
};

// n bytes of varied text, so that a shift or a stale tail shows.
std::string PatternText(std::size_t n);
