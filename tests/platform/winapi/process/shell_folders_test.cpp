// The home folder: HOME when it is absolute, else the account's own folder.
#include "platform/winapi/shell.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class HomeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) {
            m_home = home;
        }
        const passwd* account = ::getpwuid(::getuid());
        ASSERT_NE(account, nullptr);
        // Copied because getpwuid returns static storage that a later call, perhaps by the code
        // under test, may overwrite.
        m_account = account->pw_dir;
    }
    void TearDown() override {
        if (m_home) {
            ::setenv("HOME", m_home->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

    static std::string Home(HRESULT expected = S_OK) {
        // The starting text lets a test tell a buffer that was emptied from one that was not
        // touched.
        char path[MAX_PATH] = "unchanged";
        EXPECT_EQ(SHGetFolderPathA(HWND(), CSIDL_PROFILE, HANDLE(), SHGFP_TYPE_CURRENT, path),
                  expected);
        return path;
    }

    std::string m_account;

private:
    std::optional<std::string> m_home;
};

TEST_F(HomeFolderTest, HomeWhenAbsoluteElseTheAccountsFolder) {
    ::setenv("HOME", "/srv/somebody", 1);
    EXPECT_EQ(Home(), "/srv/somebody");
    ::setenv("HOME", "relative/home", 1);
    // A relative or empty HOME is treated like a missing one, not joined to the current folder.
    EXPECT_EQ(Home(), m_account);
    ::setenv("HOME", "", 1);
    EXPECT_EQ(Home(), m_account);
    ::unsetenv("HOME");
    EXPECT_EQ(Home(), m_account);
}

TEST_F(HomeFolderTest, AFolderThatDoesNotFitOrAnotherFolderFails) {
    ::setenv("HOME", ("/" + std::string(MAX_PATH - 2, 'h')).c_str(), 1);
    // The slash and MAX_PATH - 2 letters make MAX_PATH - 1 characters, and the NUL fills the last
    // place.
    EXPECT_EQ(Home(), "/" + std::string(MAX_PATH - 2, 'h')) << "with its NUL it just fits";
    ::setenv("HOME", ("/" + std::string(MAX_PATH - 1, 'h')).c_str(), 1);
    // One letter more leaves no room for the NUL. The call fails and empties the buffer instead of
    // cutting the path short.
    EXPECT_EQ(Home(E_FAIL), "");
    char path[MAX_PATH] = "unchanged";
    EXPECT_EQ(SHGetFolderPathA(HWND(), 0x0005, HANDLE(), SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
    // A refused argument leaves the buffer alone, unlike the path that was too long.
    EXPECT_STREQ(path, "unchanged");
    EXPECT_EQ(SHGetFolderPathA(HWND(), CSIDL_PROFILE, HANDLE(), SHGFP_TYPE_CURRENT, nullptr),
              E_INVALIDARG);
}

} // namespace
