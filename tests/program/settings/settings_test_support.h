// Each settings test runs over its own empty store (the registry tests' private
// settings directory) on the headless desktop, with the application object
// titled from the program's resources. The helpers reach the store through
// the registry calls alone, at the key's literal path.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "tests/support/registry_test_support.h"
#include "tests/support/stored_values.h"

#include <gtest/gtest.h>

#include <string>

class SettingsTest : public RegistryTest {
protected:
    void SetUp() override;

    KHeadlessDesktop m_desktop;
};

// n bytes of varied text, so that a shift or a stale tail shows.
std::string PatternText(std::size_t n);
