// Change notification: which changes a registration hears of, when its
// message comes (once a burst is over, on the virtual clock), what it says,
// and how registrations end. The changes are real ones on disk.
#include "user_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr UINT kChanged = WM_APP + 11;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class ChangeNotifyTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        char tmpl[] = "/tmp/kestro-changes-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/menu.dat";
        Write(m_file, "ITEM A\r\n\r\n");
        m_wnd = Make();
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        UserTest::TearDown();
    }

    ULONG Register(const std::string& path, LONG events = SHCNE_ALLEVENTS, HWND hwnd = HWND()) {
        PIDLIST_ABSOLUTE pidl = ILCreateFromPathA(path.c_str());
        if (!pidl) {
            return 0;
        }
        SHChangeNotifyEntry entry;
        entry.pidl = pidl;
        const ULONG id = SHChangeNotifyRegister(hwnd ? hwnd : m_wnd, SHCNRF_ShellLevel, events,
                                                kChanged, 1, &entry);
        ILFree(pidl);
        return id;
    }

    // The events told so far, in order.
    static std::vector<LPARAM> Told() {
        std::vector<LPARAM> out;
        for (const KLogged& l : Logged(kChanged)) {
            EXPECT_EQ(l.wParam, 0u);
            out.push_back(l.lParam);
        }
        return out;
    }

    std::string m_dir;
    std::string m_file;
    HWND m_wnd;
};

TEST_F(ChangeNotifyTest, TheMessageComesOnceTheFolderWasQuietFor200Ms) {
    ASSERT_NE(Register(m_file), 0u);
    Write(m_file, "ITEM B\r\n\r\n");
    desk.Advance(100);
    Write(m_file, "ITEM C\r\n\r\n");
    desk.Advance(199);
    EXPECT_TRUE(Told().empty());
    desk.Advance(1);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_UPDATEITEM}));
    desk.Advance(5000);
    EXPECT_EQ(Told().size(), 1u);
}

TEST_F(ChangeNotifyTest, ABurstThatGoesOnIsToldWithinASecondOfItsStart) {
    ASSERT_NE(Register(m_file), 0u);
    KTime firstAt = 0;
    for (KTime t = 0; t < 3000 && Told().empty(); t += 100) {
        Write(m_file, "ITEM " + std::to_string(t) + "\r\n\r\n");
        desk.Advance(100);
        firstAt = t + 100;
    }
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_LE(firstAt, 1000u);
}

struct EventCase {
    const char* name;
    void (*change)(const std::string& file);
    LPARAM told;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeEventTest : public ChangeNotifyTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ChangeEventTest, TheMessageSaysWhatHappenedLast) {
    ASSERT_NE(Register(m_file), 0u);
    GetParam().change(m_file);
    desk.Advance(1000);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{GetParam().told}));
}

INSTANTIATE_TEST_SUITE_P(
    Events, ChangeEventTest,
    ::testing::Values(
        EventCase{"Written", [](const std::string& f) { Write(f, "x"); }, SHCNE_UPDATEITEM},
        EventCase{"Deleted", [](const std::string& f) { std::filesystem::remove(f); },
                  SHCNE_DELETE},
        EventCase{"ReplacedByRename",
                  [](const std::string& f) {
                      Write(f + ".new", "x");
                      std::filesystem::rename(f + ".new", f);
                  },
                  SHCNE_RENAMEITEM},
        EventCase{"ModeChanged", [](const std::string& f) { ::chmod(f.c_str(), 0600); },
                  SHCNE_ATTRIBUTES},
        EventCase{"FolderMovedAway",
                  [](const std::string& f) {
                      const std::string dir = std::filesystem::path(f).parent_path();
                      std::filesystem::rename(dir, dir + ".moved");
                      std::filesystem::rename(dir + ".moved", dir); // no longer the same watch
                  },
                  SHCNE_DELETE}),
    [](const ::testing::TestParamInfo<EventCase>& row) { return row.param.name; });

TEST_F(ChangeNotifyTest, OnlyTheRegisteredItemAndEventsAreTold) {
    ASSERT_NE(Register(m_file, SHCNE_DELETE), 0u);
    Write(m_file, "ITEM B\r\n\r\n");
    Write(m_dir + "/other.dat", "x");
    std::filesystem::remove(m_dir + "/other.dat");
    desk.Advance(1000);
    EXPECT_TRUE(Told().empty());
    std::filesystem::remove(m_file);
    desk.Advance(1000);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_DELETE}));
}

TEST_F(ChangeNotifyTest, AFolderIsToldOfEachOfItsItems) {
    ASSERT_NE(Register(m_dir), 0u);
    Write(m_dir + "/other.dat", "x");
    desk.Advance(1000);
    std::filesystem::create_directory(m_dir + "/sub");
    desk.Advance(1000);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_UPDATEITEM, SHCNE_MKDIR}));
}

// inotify gives one watch per folder: a registration that goes must not take
// away another's, and a folder watched anew before the old registration goes
// loses nothing.
TEST_F(ChangeNotifyTest, RegistrationsInOneFolderEndApart) {
    const ULONG first = Register(m_file);
    const ULONG second = Register(m_file);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(SHChangeNotifyDeregister(first));
    EXPECT_FALSE(SHChangeNotifyDeregister(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Write(m_file, "ITEM B\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);
}

TEST_F(ChangeNotifyTest, ARegistrationEndsWithItsWindow) {
    HWND other = Make();
    const ULONG id = Register(m_file, SHCNE_ALLEVENTS, other);
    ASSERT_NE(id, 0u);
    Write(m_file, "ITEM B\r\n\r\n");
    desk.PumpUntilIdle();
    DestroyWindow(other);
    desk.Advance(1000);
    EXPECT_TRUE(Logged(kChanged).empty());
    EXPECT_FALSE(SHChangeNotifyDeregister(id));
}

TEST_F(ChangeNotifyTest, WhatCannotBeWatchedFailsWithItsReason) {
    EXPECT_EQ(ILCreateFromPathA((m_dir + "/missing/menu.dat").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ILCreateFromPathA(""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    PIDLIST_ABSOLUTE pidl = ILCreateFromPathA(m_file.c_str());
    ASSERT_NE(pidl, nullptr);
    SHChangeNotifyEntry entry;
    entry.pidl = pidl;
    EXPECT_EQ(SHChangeNotifyRegister(HWND::FromValue(0x10000999), 0, SHCNE_ALLEVENTS, kChanged, 1,
                                     &entry),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SHChangeNotifyRegister(m_wnd, 0, SHCNE_ALLEVENTS, kChanged, 0, &entry), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    desk.SetFileWatchAvailable(false);
    EXPECT_EQ(SHChangeNotifyRegister(m_wnd, 0, SHCNE_ALLEVENTS, kChanged, 1, &entry), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
    ILFree(pidl);
}

// A file not there yet gets its list while its folder is; relative paths are
// taken from the current folder.
TEST_F(ChangeNotifyTest, AFileThatIsNotThereYetIsToldWhenItAppears) {
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    const ULONG id = Register("later.dat");
    std::filesystem::current_path(cwd);
    ASSERT_NE(id, 0u);
    Write(m_dir + "/later.dat", "x");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);
}

TEST_F(ChangeNotifyTest, ADesktopCanTellOfAChangeItSawItself) {
    ASSERT_NE(Register(m_file), 0u);
    desk.FileChanged(m_file, SHCNE_RENAMEITEM);
    desk.Advance(199);
    EXPECT_TRUE(Told().empty());
    desk.Advance(1);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_RENAMEITEM}));
}

} // namespace
