/*
 * Checks CRegistryStore value by value against the raw content of the store. Put and Query handle
 * the stored bytes directly, so a write is judged by what it left there, and a read can be given
 * bytes the class would not write itself. A read that finds nothing usable leaves its target as it
 * was; the targets therefore start with a known value that shows whether they were touched.
 */
#include "resource.h"
#include "settings/registry_store.h"
#include "tests/program/settings/settings_test_support.h"

#include <gtest/gtest.h>

#include <string>

using RegistryStoreTest = SettingsTest;

TEST_F(RegistryStoreTest, KeyPathIsTheStringTableText) {
    // The path exists as a resource string, as the class's constant and as the tests' own
    // kKeyPath; all three must agree, or the tests would look at another key than the program
    // uses.
    CString strKey;
    ASSERT_TRUE(strKey.LoadString(IDS_REG_KEY));
    EXPECT_STREQ(strKey, CRegistryStore::REGISTRY_KEY);
    EXPECT_STREQ(strKey, kKeyPath);
}

// Every length comes back whole and byte-exact, over an older and longer text
// in the target; the store holds exactly the text's bytes, no NUL.
TEST_F(RegistryStoreTest, TextsRoundTripWholeAndWithoutANul) {
    // 0 must still give a stored value, only one without bytes; 127, 128 and 129 lie around a
    // power of two, and the last is the longest text ReadString accepts.
    const std::size_t lengths[] = {0, 3, 127, 128, 129, 5000, CRegistryStore::MAX_TEXT_BYTES};
    CRegistryStore registry;
    for (std::size_t n : lengths) {
        const std::string text = PatternText(n);
        registry.WriteString("ChkPath", text.c_str());

        // The raw bytes are checked before the read, because a NUL stored by the write and dropped
        // again by the read would not show in the round trip.
        const StoredValue stored = Query("ChkPath");
        ASSERT_EQ(stored.result, ERROR_SUCCESS) << n;
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ)) << n;
        EXPECT_EQ(stored.bytes, text) << n;

        CString strTarget(std::string(6000, 'x').c_str());
        registry.ReadString("ChkPath", strTarget);
        EXPECT_EQ(std::string(strTarget), text) << n;
    }
}

// Stored bytes the program did not write itself, read over the target "C:\".
TEST_F(RegistryStoreTest, ReadStringEndsTheTextWhereTheValueEnds) {
    // The explicit lengths keep the bytes from the first NUL on: "ab", NUL, "cd" is stored as 5
    // bytes and read as "ab". A text over the cap is not shortened; the target keeps "C:\".
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"shorter than the old text", REG_SZ, "D:", "D:"},
        {"empty", REG_SZ, "", ""},
        {"NUL inside", REG_SZ, std::string("ab\0cd", 5), "ab"},
        {"NUL counted by its writer", REG_SZ, std::string("E:\\m.dat\0", 9), "E:\\m.dat"},
        {"stored type is not examined", REG_DWORD, std::string("12\0\0", 4), "12"},
        {"UTF-8 text", REG_SZ, "C:\\men\xC3\xBC.dat", "C:\\men\xC3\xBC.dat"},
        {"one byte over the cap: left unread", REG_SZ,
         PatternText(CRegistryStore::MAX_TEXT_BYTES + 1), "C:\\"},
    };
    CRegistryStore registry;
    for (const Case& c : cases) {
        Put("ChkPath", c.type, c.bytes);
        CString strTarget("C:\\");
        registry.ReadString("ChkPath", strTarget);
        EXPECT_EQ(std::string(strTarget), c.expected) << c.what;
    }
}

TEST_F(RegistryStoreTest, ReadDwordTakesOnlyAWholeFourByteValue) {
    // 77 is the target's start value and stays when the size is not 4. The eight-byte row begins
    // with 0C 00 00 00 but does not become 12. The low byte comes first, so "abcd" (61 62 63 64)
    // reads as 0x64636261.
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
        int expected;
    } cases[] = {
        {"twelve", REG_DWORD, std::string("\x0C\0\0\0", 4), 12},
        {"all bits set", REG_DWORD, "\xFF\xFF\xFF\xFF", -1},
        {"stored type is not examined", REG_SZ, "abcd", 0x64636261},
        {"two bytes", REG_DWORD, std::string("\x0C\0", 2), 77},
        {"empty", REG_DWORD, "", 77},
        {"eight bytes", REG_BINARY, std::string("\x0C\0\0\0\0\0\0\0", 8), 77},
    };
    CRegistryStore registry;
    for (const Case& c : cases) {
        Put("ChkTime", c.type, c.bytes);
        int nTarget = 77;
        registry.ReadDword("ChkTime", nTarget);
        EXPECT_EQ(nTarget, c.expected) << c.what;
    }
}

TEST_F(RegistryStoreTest, WriteDwordStoresFourBytesThatReadBack) {
    CRegistryStore registry;
    registry.WriteDword("ChkTime", 12);
    const StoredValue stored = Query("ChkTime");
    ASSERT_EQ(stored.result, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.bytes, std::string("\x0C\0\0\0", 4));
    int nTarget = 5;
    registry.ReadDword("ChkTime", nTarget);
    EXPECT_EQ(nTarget, 12);
}

TEST_F(RegistryStoreTest, MissingValuesAndAMissingKeyLeaveTargetsAlone) {
    CRegistryStore registry;
    // The pass without a key must run first, because CreateEmptyKey's key remains for the second.
    for (bool keyPresent : {false, true}) {
        if (keyPresent) {
            CreateEmptyKey();
        }
        CString strTarget("C:\\");
        int nTarget = 5;
        registry.ReadString("ChkPath", strTarget);
        registry.ReadDword("ChkTime", nTarget);
        EXPECT_STREQ(strTarget, "C:\\") << keyPresent;
        EXPECT_EQ(nTarget, 5) << keyPresent;
        EXPECT_FALSE(registry.ValueExists("ChkPath")) << keyPresent;
        EXPECT_EQ(registry.KeyExists(kKeyPath), keyPresent ? TRUE : FALSE);
    }
}

// A store the user may read but not write: reads still work, the full-access
// tests fail and nothing is written.
TEST_F(RegistryStoreTest, AReadOnlyStoreReadsButRefusesFullAccessAndWrites) {
    Put("ChkPath", REG_SZ, "D:\\tray.dat");
    Put("ChkTime", REG_DWORD, std::string("\x0C\0\0\0", 4));
    m_desktop.SetStoreReadOnly(true);

    CRegistryStore registry;
    CString strTarget("C:\\");
    int nTarget = 5;
    registry.ReadString("ChkPath", strTarget);
    registry.ReadDword("ChkTime", nTarget);
    EXPECT_STREQ(strTarget, "D:\\tray.dat");
    EXPECT_EQ(nTarget, 12);

    // Both are there, yet the answer is FALSE, as these calls ask for full access. FALSE therefore
    // does not prove that a key or value is absent.
    EXPECT_FALSE(registry.KeyExists(kKeyPath));
    EXPECT_FALSE(registry.ValueExists("ChkPath"));
    // The new values differ from the stored ones, so a write that got through would show in the
    // queries below.
    registry.WriteString("ChkPath", "E:\\other.dat");
    registry.WriteDword("ChkTime", 30);
    registry.CreateKey("Software\\Dornhaven\\Other");

    // Must come before the last check: on a read-only store KeyExists is FALSE even for a key that
    // exists, and the check would pass whatever CreateKey had done.
    m_desktop.SetStoreReadOnly(false);
    EXPECT_EQ(Query("ChkPath").bytes, "D:\\tray.dat");
    EXPECT_EQ(Query("ChkTime").bytes, std::string("\x0C\0\0\0", 4));
    EXPECT_FALSE(registry.KeyExists("Software\\Dornhaven\\Other"));
}
