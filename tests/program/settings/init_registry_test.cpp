/*
 * Puts the settings store into one state per test and checks what InitRegistry and LoadSettings
 * make of it. InitRegistry writes the marker and both defaults only when the key is absent, and
 * returns false when the store cannot be written. LoadSettings replaces an argument only if its
 * value is stored, so a caller has to set the defaults first.
 */
#include "settings/init_registry.h"
#include "settings/load_settings.h"
#include "tests/program/settings/settings_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using InitRegistryTest = SettingsTest;

TEST_F(InitRegistryTest, FirstRunCreatesTheKeyWithMarkerAndDefaults) {
    ASSERT_FALSE(KeyPresent());
    EXPECT_TRUE(InitRegistry());
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());

    // The bytes as they lie in the store: 5 as a DWORD is 05 00 00 00, low byte first. The length
    // 4 is given because the string would otherwise end at the first NUL.
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
    } expected[] = {
        {"v", REG_SZ, "1.00"},
        {"ChkTime", REG_DWORD, std::string("\x05\0\0\0", 4)},
        {"ChkPath", REG_SZ, "C:\\"},
    };
    for (const auto& e : expected) {
        const StoredValue stored = Query(e.name);
        ASSERT_EQ(stored.result, ERROR_SUCCESS) << e.name;
        EXPECT_EQ(stored.type, e.type) << e.name;
        EXPECT_EQ(stored.bytes, e.bytes) << e.name;
    }

    // Neither start value is a default, so the 5 and the "C:\" expected below can only have come
    // from the store.
    int nMinutes = 99;
    CString strPath("Z:\\elsewhere.dat");
    LoadSettings(nMinutes, strPath);
    EXPECT_EQ(nMinutes, 5);
    EXPECT_STREQ(strPath, "C:\\");
}

TEST_F(InitRegistryTest, AnEmptyKeyIsLeftEmptyAndTheDefaultsStay) {
    // The key's presence alone decides: an empty key counts as set up, and InitRegistry adds
    // nothing to it.
    CreateEmptyKey();
    EXPECT_TRUE(InitRegistry());
    for (const char* name : {"v", "ChkTime", "ChkPath"}) {
        EXPECT_EQ(Query(name).result, ERROR_FILE_NOT_FOUND) << name;
    }
    int nMinutes = 5;
    CString strPath("C:\\");
    LoadSettings(nMinutes, strPath);
    EXPECT_EQ(nMinutes, 5);
    EXPECT_STREQ(strPath, "C:\\");
}

TEST_F(InitRegistryTest, ALaterRunKeepsTheStoredSettings) {
    // 11 + 300 + 4 = 315 bytes, more than MAX_PATH (260), so a read through a buffer of that size
    // would not return it whole.
    const std::string longPath = "/home/user/" + PatternText(300) + ".dat";
    Put("ChkTime", REG_DWORD, std::string("\x0C\0\0\0", 4));
    Put("ChkPath", REG_SZ, longPath);
    EXPECT_TRUE(InitRegistry());
    // A missing marker neither makes this a first run nor gets filled in.
    EXPECT_EQ(Query("v").result, ERROR_FILE_NOT_FOUND);

    int nMinutes = 5;
    CString strPath("C:\\");
    LoadSettings(nMinutes, strPath);
    EXPECT_EQ(nMinutes, 12);
    EXPECT_EQ(std::string(strPath), longPath);
}

TEST_F(InitRegistryTest, OnlyOneOfTheTwoSettingsStoredTheOtherKeepsItsDefault) {
    Put("ChkPath", REG_SZ, "D:\\tray.dat");
    int nMinutes = 5;
    CString strPath("C:\\");
    LoadSettings(nMinutes, strPath);
    EXPECT_EQ(nMinutes, 5);
    EXPECT_STREQ(strPath, "D:\\tray.dat");
}

// The key absent, or present, in a store that cannot be written: the write
// check fails, the user is told, and neither setting is written.
TEST_F(InitRegistryTest, AStoreThatCannotBeWrittenIsReportedAndStopsStartUp) {
    // The absent key has to come first, since the key made in the second pass stays in the store.
    for (bool keyPresent : {false, true}) {
        SCOPED_TRACE(keyPresent ? "key present" : "key absent");
        if (keyPresent) {
            CreateEmptyKey();
        }
        const std::size_t boxesBefore = m_desktop.MessageBoxes().size();
        m_desktop.SetStoreReadOnly(true);
        EXPECT_FALSE(InitRegistry());
        m_desktop.SetStoreReadOnly(false);

        ASSERT_EQ(m_desktop.MessageBoxes().size(), boxesBefore + 1);
        const KMessageBoxRequest& box = m_desktop.MessageBoxes().back().request;
        EXPECT_EQ(box.text, "You don't have the right to write data in the registry.");
        EXPECT_EQ(box.caption, "Kestro");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(KeyPresent(), keyPresent);
        for (const char* name : {"v", "ChkTime", "ChkPath"}) {
            EXPECT_NE(Query(name).result, ERROR_SUCCESS) << name;
        }
    }
}

// A dotfile manager's link to a store that is not there yet: the first run
// replaces the link and goes on.
TEST_F(InitRegistryTest, ALinkToAStoreNotThereYetIsAFirstRun) {
    std::filesystem::create_directories(StoreDir());
    std::filesystem::permissions(StoreDir(), std::filesystem::perms::owner_all);
    // The dotfiles folder is not created, so the link points at nothing; the last check shows that
    // InitRegistry did not write through it.
    std::filesystem::create_symlink(m_root + "/dotfiles/registry.txt", StorePath());
    EXPECT_TRUE(InitRegistry());
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    EXPECT_EQ(Query("v").bytes, "1.00");
    EXPECT_FALSE(std::filesystem::exists(m_root + "/dotfiles"));
}
