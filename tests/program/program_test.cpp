// Starting, showing the icon and its popup, and ending: the program as a
// person meets it, on a fresh store and on one a run before has left.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

namespace {

using StartTest = ProgramTest;

// CR LF, as the definition files are written.
constexpr const char* kFruitMenu = "ITEM Apple\r\n"
                                   "FUNCTION NONE\r\n"
                                   "SEPARATOR\r\n"
                                   "BEGIN_BRANCH\r\n"
                                   "BRANCH_NAME Fruit\r\n"
                                   "ITEM Kiwi\r\n"
                                   "COMMENT green inside\r\n"
                                   "FUNCTION MESSAGE_BOX\r\n"
                                   "ITEM Rose\r\n"
                                   "FUNCTION NONE\r\n"
                                   "END_BRANCH\r\n"
                                   "ITEM 42\r\n"
                                   "FUNCTION NONE\r\n";

TEST_F(StartTest, AFreshStartShowsTheIconAndOnlyTheFixedEntries) {
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    HWND hFrame;
    m_desktop.WhenIdle([&] { hFrame = Frame()->m_hWnd; });

    EXPECT_EQ(Run(), 0);

    ASSERT_GE(m_desktop.IconEvents().size(), 1u);
    const KIconEvent& added = m_desktop.IconEvents().front();
    EXPECT_EQ(added.kind, KIconEvent::Kind::kAdded);
    EXPECT_EQ(added.icon.tip, "Kestro");
    EXPECT_EQ(added.icon.id, static_cast<UINT>(IDR_TRAY_MENU));
    EXPECT_EQ(added.icon.icon, ::LoadIconA(HINSTANCE(), IDI_INFORMATION));
    // The store was created with the marker and the defaults.
    EXPECT_EQ(Query("v").bytes, "1.00");
    EXPECT_EQ(Query("ChkTime").bytes, std::string("\x05\0\0\0", 4));
    EXPECT_EQ(Query("ChkPath").bytes, "C:\\");
    // "C:\" is no file here: the popup holds the resource's entries alone.
    ASSERT_EQ(m_desktop.Popups().size(), 2u);
    EXPECT_EQ(EntryLines(m_desktop.Popups()[0].request.entries), FixedEntries());
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    EXPECT_TRUE(m_desktop.Dialogs().empty());

    // Exit: the icon is gone, and so are the frame, its menus and windows.
    EXPECT_TRUE(m_desktop.Icons().empty());
    EXPECT_EQ(m_desktop.IconEvents().back().kind, KIconEvent::Kind::kRemoved);
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(m_desktop.LiveMenuCount(), 0u);
}

TEST_F(StartTest, TheDefinitionFileFillsThePopupAboveTheFixedEntries) {
    StoreSettings(5, WriteMenu("fruit.dat", kFruitMenu));
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_GE(m_desktop.Popups().size(), 1u);
    const KPopupRequest& popup = m_desktop.Popups()[0].request;
    std::vector<std::string> expected = {
        "item 48000 Apple",  "sep",           "popup Fruit", "  item 48001 Kiwi",
        "  item 48002 Rose", "item 48003 42",
    };
    for (const std::string& line : FixedEntries()) {
        expected.push_back(line);
    }
    EXPECT_EQ(EntryLines(popup.entries), expected);
    EXPECT_EQ(popup.at.x, 100);
    // A ball by the first letter: A-H green, I-P yellow, Q-Z red, none else.
    const auto& fruit = popup.entries[2].children;
    EXPECT_TRUE(popup.entries[0].bmpUnchecked);
    EXPECT_TRUE(fruit[0].bmpUnchecked);
    EXPECT_TRUE(fruit[1].bmpUnchecked);
    EXPECT_NE(popup.entries[0].bmpUnchecked, fruit[0].bmpUnchecked);
    EXPECT_NE(fruit[0].bmpUnchecked, fruit[1].bmpUnchecked);
    EXPECT_FALSE(popup.entries[3].bmpUnchecked);
}

TEST_F(StartTest, ThePopupIsOwnedByTheFrameAndADoubleClickOpensAbout) {
    StoreSettings(5, WriteMenu("fruit.dat", kFruitMenu));
    HWND hFrame;
    m_desktop.WhenIdle([&] {
        hFrame = Frame()->m_hWnd;
        DoubleClick();
    });
    m_desktop.ScriptDialog({KDialogStep::Press(IDOK)});
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("About...");
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    // The double click showed no popup; the position counts in the resource.
    ASSERT_EQ(m_desktop.Popups().size(), 2u);
    EXPECT_EQ(m_desktop.Popups()[0].request.owner, hFrame);
    ASSERT_EQ(m_desktop.Dialogs().size(), 2u);
    for (const KShownDialog& about : m_desktop.Dialogs()) {
        EXPECT_EQ(about.view.caption, "About Kestro - Quorvane");
        EXPECT_FALSE(about.open);
    }
    EXPECT_FALSE(m_desktop.Dialogs()[0].byDefault);
}

TEST_F(StartTest, OtherMouseActionsAndOtherIconIdsDoNothing) {
    StoreSettings(5, WriteMenu("fruit.dat", kFruitMenu));
    m_desktop.WhenIdle([this] {
        const KIconView icon = m_desktop.Icons().front();
        for (UINT m : {WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}) {
            m_desktop.MouseOnIcon(icon.hwnd, icon.id, m);
        }
        // A callback for an id the tray does not own.
        ::PostMessageA(icon.hwnd, WM_TRAY_CALLBACK, icon.id + 1, WM_RBUTTONUP);
    });
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_desktop.Popups().size(), 1u); // only Exit's
    EXPECT_TRUE(m_desktop.Dialogs().empty());
}

TEST_F(StartTest, ARecreatedTaskbarGetsTheIconBackUntilAnAddFails) {
    m_desktop.WhenIdle([this] { m_desktop.RecreateTaskbar(); });
    UINT uFlagsAfterReAdd = 0;
    m_desktop.WhenIdle([&] {
        uFlagsAfterReAdd = Frame()->m_TrayIcon.m_IconData.uFlags;
        // The next taskbar has no room: the add fails, and is not tried again.
        m_desktop.SetNotifyAreaAvailable(false);
        m_desktop.RecreateTaskbar();
    });
    m_desktop.WhenIdle([this] {
        m_desktop.SetNotifyAreaAvailable(true);
        m_desktop.RecreateTaskbar();
    });
    m_desktop.WhenIdle([] {});
    EXPECT_EQ(Run(), 0); // the person leaves: the program ends as on Exit

    using Kind = KIconEvent::Kind;
    std::vector<Kind> kinds;
    for (const KIconEvent& e : m_desktop.IconEvents()) {
        kinds.push_back(e.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kAdded, Kind::kTaskbarRecreated, Kind::kAdded,
                                        Kind::kTaskbarRecreated, Kind::kTaskbarRecreated}));
    const KIconView& first = m_desktop.IconEvents()[0].icon;
    const KIconView& again = m_desktop.IconEvents()[2].icon;
    EXPECT_EQ(again.hwnd, first.hwnd);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.icon, first.icon);
    EXPECT_EQ(again.tip, "Kestro");
    EXPECT_EQ(uFlagsAfterReAdd, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_TRUE(m_desktop.Icons().empty());
    EXPECT_EQ(WindowCount(), 0);
}

// The ways the program does not start: each ends with nothing left behind.
struct NoStartCase {
    const char* name;
    void (*arrange)(KHeadlessDesktop&);
    bool storeCreated;
    const char* message; // nullptr: no box at all
};

void PrintTo(const NoStartCase& c, std::ostream* os) {
    *os << c.name;
}

class NoStartTest : public ProgramTest, public ::testing::WithParamInterface<NoStartCase> {};

TEST_P(NoStartTest, EndsWithNoWindowMenuOrIcon) {
    GetParam().arrange(m_desktop);
    m_desktop.WhenIdle([this] { RightClick(); });
    EXPECT_EQ(Run(), 1);

    EXPECT_TRUE(m_desktop.IconEvents().empty());
    EXPECT_TRUE(m_desktop.Popups().empty());
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(m_desktop.LiveMenuCount(), 0u);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(KeyPresent(), GetParam().storeCreated);
    if (!GetParam().message) {
        EXPECT_TRUE(m_desktop.MessageBoxes().empty());
        return;
    }
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.text, GetParam().message);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.caption, "Kestro");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoStartTest,
    ::testing::Values(
        NoStartCase{"NoNotificationArea",
                    [](KHeadlessDesktop& d) { d.SetNotifyAreaAvailable(false); }, true, nullptr},
        NoStartCase{"PlatformBelowVersion4", [](KHeadlessDesktop& d) { d.SetVersion(0x0A280003); },
                    true, nullptr},
        NoStartCase{"ReadOnlyStore", [](KHeadlessDesktop& d) { d.SetStoreReadOnly(true); }, false,
                    "You don't have the right to write data in the registry."}),
    [](const ::testing::TestParamInfo<NoStartCase>& row) { return row.param.name; });

TEST_F(StartTest, ATimerThatCannotBeSetIsReportedAndTheFileIsStillRead) {
    StoreSettings(5, WriteMenu("fruit.dat", kFruitMenu));
    m_desktop.SetTimersAvailable(false);
    int nReloadsAtStart = 0;
    m_desktop.WhenIdle([&] { nReloadsAtStart = Reloads("fruit.dat"); });
    LookAtPopupWhenIdle();
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    const KMessageBoxRequest& box = m_desktop.MessageBoxes()[0].request;
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text,
              "Insufficient system resources exist to complete the requested service.\r\n");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_FALSE(box.owner);
    EXPECT_EQ(nReloadsAtStart, 1);
    // The program runs on without its timer: the popup holds the file.
    ASSERT_GE(m_desktop.Popups().size(), 1u);
    EXPECT_EQ(m_desktop.Popups()[0].request.entries.size(), 4u + FixedEntries().size());
}

} // namespace
