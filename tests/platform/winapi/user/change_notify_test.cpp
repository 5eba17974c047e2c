// Change notification: which changes a registration hears of, when its
// message comes (once a burst is over, on the virtual clock), what it says,
// and how registrations end. The changes are real ones on disk.
#include "user_fixture.h"

#include "platform/desktop/desktop_input.h"
#include "platform/winapi/testing/testing_hooks.h"
#include "tests/support/descriptor_shortage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The message each registration here asks for, and the one Told() filters the log by.
constexpr UINT kChanged = WM_APP + 11;

// The temporary stream is closed at the end of the statement, so the change is complete on disk on
// return. The file is rewritten in place, which is told as an update and not as a rename.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Points `link` at `target` in one step, as a dotfile manager does.
void Repoint(const std::string& link, const std::string& target) {
    std::filesystem::create_symlink(target, link + ".new");
    std::filesystem::rename(link + ".new", link);
}

class ChangeNotifyTest : public UserTest {
protected:
    // The file is written before anything is registered, so its creation is never among the
    // changes told. mkdtemp fills in the X's in place, hence the writable array.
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

    // Returns 0 when no item list can be made for the path. An empty hwnd stands for m_wnd. The
    // list is freed as soon as the call returns, so a registration has to work without it.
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
            // A plain EXPECT, so a wrong wParam is reported while the list is still collected.
            EXPECT_EQ(l.wParam, 0u);
            out.push_back(l.lParam);
        }
        return out;
    }

    std::string m_dir;
    std::string m_file;
    HWND m_wnd;
};

// The second write, at 100 ms, starts the quiet time anew: nothing is told at 299 ms, and the
// message comes at 300. Both writes together give a single message, and none follows later.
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

// A write every 100 ms never leaves 200 ms of quiet, so only the limit counted from the first
// change can bring the message. The loop stops at the first one, and 3000 ms merely bounds it if
// none comes.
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
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(const std::string& file);
    LPARAM told;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeEventTest : public ChangeNotifyTest, public ::testing::WithParamInterface<EventCase> {};

// One change may cause several events on disk, but exactly one message is expected, carrying the
// last of them. 1000 ms covers the quiet time as well as the limit for a burst.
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
                      // The write goes to another name, which is not the registered item; only the
                      // rename onto f concerns it.
                      Write(f + ".new", "x");
                      std::filesystem::rename(f + ".new", f);
                  },
                  SHCNE_RENAMEITEM},
        EventCase{"ModeChanged", [](const std::string& f) { ::chmod(f.c_str(), 0600); },
                  SHCNE_ATTRIBUTES},
        EventCase{"FolderMovedAway",
                  [](const std::string& f) {
                      // The folder is back under its old name at the end, so TearDown can remove
                      // it. The file is still told as deleted although its path exists again.
                      const std::string dir = std::filesystem::path(f).parent_path();
                      std::filesystem::rename(dir, dir + ".moved");
                      std::filesystem::rename(dir + ".moved", dir); // no longer the same watch
                  },
                  SHCNE_DELETE}),
    [](const ::testing::TestParamInfo<EventCase>& row) { return row.param.name; });

// The write to the file is kept out by the event mask, and the removal of other.dat by its name.
// Only a removal of the registered file passes both.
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

// Each change gets its own Advance, so the two form separate bursts and give two messages. Without
// the first one they would fall into one burst. A new file that is also written ends as an update,
// not as a creation.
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
    // Both registrations go to the same window with the same message, so the count at the end
    // tells them apart: one message is the survivor's alone. An id that was already given up is
    // refused.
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

// The window goes before the clock is advanced past the quiet time, so the message for this write
// must be dropped and not sent later. The registration went with the window, which is why its id
// is no longer accepted.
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

    // The same valid list serves all three calls below, so each failure comes from the one thing
    // changed: the window, the entry count or the watch service. The entry only borrows the list,
    // which is freed once at the end.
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
    // The current folder is m_dir only while registering, so the relative name must be resolved
    // then and not when the file appears. It is put back before the assertion, as a failure there
    // would leave later tests in a folder that gets removed.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    const ULONG id = Register("later.dat");
    std::filesystem::current_path(cwd);
    ASSERT_NE(id, 0u);
    Write(m_dir + "/later.dat", "x");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);
}

// Nothing changes on disk here. A change reported by the desktop itself waits for the same 200 ms
// of quiet and keeps the event it was given.
TEST_F(ChangeNotifyTest, ADesktopCanTellOfAChangeItSawItself) {
    ASSERT_NE(Register(m_file), 0u);
    desk.FileChanged(m_file, SHCNE_RENAMEITEM);
    desk.Advance(199);
    EXPECT_TRUE(Told().empty());
    desk.Advance(1);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_RENAMEITEM}));
}

// Whatever the path is when it is registered, and whatever it goes through
// after, the next file there is told, and so is its next edit.
struct WayCase {
    const char* name;
    void (*atRegistration)(const std::string& dir, const std::string& file);
    void (*after)(const std::string& dir, const std::string& file);
};

void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeWayTest : public ChangeNotifyTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ChangeWayTest, TheNextFileThereIsTold) {
    std::filesystem::remove(m_file);
    GetParam().atRegistration(m_dir, m_file);
    ASSERT_NE(Register(m_file), 0u);
    GetParam().after(m_dir, m_file);
    desk.Advance(1000);
    const std::size_t before = Told().size();
    Write(m_file, "ITEM New\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), before + 1);
    Write(m_file, "ITEM Edited\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), before + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChangeWayTest,
    ::testing::Values(WayCase{"AFolderForAWhile",
                              [](const std::string&, const std::string& f) {
                                  std::filesystem::create_directory(f);
                              },
                              [](const std::string&, const std::string& f) {
                                  std::filesystem::remove(f);
                              }},
                      // The file then comes where the link leads.
                      WayCase{"ALinkToAFolderThatGoes",
                              [](const std::string& d, const std::string& f) {
                                  std::filesystem::create_directory(d + "/elsewhere");
                                  std::filesystem::create_symlink(d + "/elsewhere", f);
                              },
                              [](const std::string& d, const std::string&) {
                                  std::filesystem::remove(d + "/elsewhere");
                              }},
                      WayCase{"ALinkIntoAFolderNotThereYet",
                              [](const std::string& d, const std::string& f) {
                                  std::filesystem::create_symlink(d + "/later/menu.dat", f);
                              },
                              [](const std::string& d, const std::string&) {
                                  std::filesystem::create_directory(d + "/later");
                              }}),
    [](const ::testing::TestParamInfo<WayCase>& row) { return row.param.name; });

// Every link on the way is watched: pointed elsewhere, it is told, and from
// then on the new file is watched and the old one no more.
struct LinkCase {
    const char* name;
    // Makes the links and returns the one that is then re-pointed.
    std::string (*link)(const std::string& dir, const std::string& file);
    const char* repointedTo; // as the link says it
    const char* oldEnd;      // where the path led before, under the test's folder
    const char* newEnd;      // and after
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeLinkTest : public ChangeNotifyTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ChangeLinkTest, ALinkPointedElsewhereIsToldAndTheNewFileWatched) {
    const LinkCase& row = GetParam();
    std::filesystem::remove(m_file);
    for (const char* folder : {"/dots", "/dots2", "/links"}) {
        std::filesystem::create_directory(m_dir + folder);
    }
    for (const char* name : {"/dots/t1", "/dots/t2", "/dots2/t1"}) {
        Write(m_dir + name, "ITEM Target\r\n\r\n");
    }
    const std::string link = row.link(m_dir, m_file);
    ASSERT_NE(Register(m_file), 0u);
    Repoint(link, row.repointedTo);
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);
    Write(m_dir + "/" + row.oldEnd, "x");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);
    Write(m_dir + "/" + row.newEnd, "x");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ChangeLinkTest,
    ::testing::Values(
        // menu.dat -> links/mid -> dots/t1, relative as a dotfile manager makes them
        LinkCase{"InTheMiddleOfAChain",
                 [](const std::string& d, const std::string& f) {
                     std::filesystem::create_symlink("../dots/t1", d + "/links/mid");
                     std::filesystem::create_symlink("links/mid", f);
                     return d + "/links/mid";
                 },
                 "../dots/t2", "dots/t1", "dots/t2"},
        // menu.dat -> via/t1, via -> dots2: a folder on the way is the link
        LinkCase{"AFolderOnTheWay",
                 [](const std::string& d, const std::string& f) {
                     std::filesystem::create_symlink(d + "/dots2", d + "/via");
                     std::filesystem::create_symlink(d + "/via/t1", f);
                     return d + "/via";
                 },
                 "dots", "dots2/t1", "dots/t1"}),
    [](const ::testing::TestParamInfo<LinkCase>& row) { return row.param.name; });

// The system follows 40 links for a path; so does the watch, and a loop of
// links is walked no further than that.
TEST_F(ChangeNotifyTest, AChainOfFortyLinksAndALoopAreWatched) {
    std::filesystem::remove(m_file);
    Write(m_dir + "/t1", "x");
    Write(m_dir + "/t2", "x");
    const auto name = [this](int i) { return i == 1 ? m_file : m_dir + "/l" + std::to_string(i); };
    for (int i = 1; i < 40; ++i) {
        std::filesystem::create_symlink(name(i + 1), name(i));
    }
    std::filesystem::create_symlink(m_dir + "/t1", name(40));
    ASSERT_NE(Register(m_file), 0u);
    Write(m_dir + "/t1", "ITEM One\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 1u);

    // l40 -> l39 -> l40 -> ...: the end of the chain turned into a loop
    Repoint(name(40), name(39));
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 2u);
    Repoint(name(40), m_dir + "/t2");
    desk.Advance(1000);
    Write(m_dir + "/t2", "ITEM Two\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told().size(), 4u);
}

// No inotify instance to be had, at the loop's start or at a registration:
// the next registration once there is one again makes it, and is told.
class ChangeShortageTest : public ChangeNotifyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangeShortageTest, TheInstanceIsMadeAtTheNextRegistration) {
    KTestingForgetFileWatch();
    {
        KDescriptorShortage shortage;
        ASSERT_TRUE(shortage.Holds());
        if (GetParam()) {
            EXPECT_EQ(Register(m_file), 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
        } else {
            EXPECT_LT(KFileChangeFd(), 0);
        }
    }
    ASSERT_NE(Register(m_file), 0u);
    EXPECT_GE(KFileChangeFd(), 0);
    Write(m_file, "ITEM B\r\n\r\n");
    desk.Advance(1000);
    EXPECT_EQ(Told(), (std::vector<LPARAM>{SHCNE_UPDATEITEM}));
}

INSTANTIATE_TEST_SUITE_P(Shortages, ChangeShortageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "AtARegistration" : "AtTheLoopsStart";
                         });

} // namespace
