/*
 * Brings the headless desktop and the application object to a fresh state before each test, and
 * builds text whose bytes tell their place.
 */
#include "tests/program/settings/settings_test_support.h"

#include "platform/classlib.h"

namespace {

// Constructed without a name: the title is the program's AFX_IDS_APP_TITLE.
CWinApp theApp;

} // namespace

void SettingsTest::SetUp() {
    RegistryTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    m_desktop.Install();
    theApp.m_pMainWnd = nullptr;
    theApp.SetCurrentHandles();
}

std::string PatternText(std::size_t n) {
    std::string text;
    text.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The case changes every 26 letters, so index 25 gives 'Z', 26 gives 'a' and 52 gives 'A'
        // again.
        text += static_cast<char>('A' + i % 26 + (i / 26 % 2) * ('a' - 'A'));
    }
    return text;
}
