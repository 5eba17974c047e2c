// Each settings test runs over its own empty store (XDG_CONFIG_HOME in a fresh
// temporary directory) on the headless desktop, with the application object
// titled from the program's resources. The helpers reach the store through
// the registry calls alone, at the key's literal path.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/registry_store.h"

#include <gtest/gtest.h>

#include <string>

inline constexpr const char* kKeyPath = "Software\\Dornhaven\\Kestro";

// What RegQueryValueExA finds under the program's key.
struct StoredValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string bytes;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static bool KeyPresent();
    static StoredValue Query(const char* name);
    static void Put(const char* name, DWORD type, const std::string& bytes);
    static void CreateEmptyKey();

    std::string m_root;
    KHeadlessDesktop m_desktop;
};

// n bytes of varied text, so that a shift or a stale tail shows.
std::string PatternText(std::size_t n);
