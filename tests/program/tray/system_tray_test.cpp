// The tray icon on its own, with no main frame: the tip's byte rule, the
// default item, and the states the icon passes through.
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"
#include "tray/system_tray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CWinApp theApp;

class SystemTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_desktop.Install();
        theApp.m_pMainWnd = nullptr;
        theApp.SetCurrentHandles();
    }

    BOOL Create(CSystemTray& tray, const std::string& tip, BOOL bHidden = FALSE,
                UINT uID = IDR_TRAY_MENU) {
        return tray.Create(NULL, WM_TRAY_CALLBACK, tip.c_str(),
                           ::LoadIconA(HINSTANCE(), IDI_INFORMATION), uID, bHidden);
    }

    KHeadlessDesktop m_desktop;
};

std::string Repeat(const std::string& piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += piece;
    }
    return s;
}

// At most 63 bytes of whole characters; the field always ends in NUL.
class TipTest : public SystemTrayTest,
                public ::testing::WithParamInterface<std::pair<std::string, std::size_t>> {};

TEST_P(TipTest, KeepsWholeCharactersOfTheFirst63Bytes) {
    const auto& [tip, kept] = GetParam();
    CSystemTray tray;
    ASSERT_TRUE(Create(tray, tip));
    ASSERT_EQ(m_desktop.Icons().size(), 1u);
    EXPECT_EQ(m_desktop.Icons()[0].tip, tip.substr(0, kept));
    EXPECT_EQ(tray.m_IconData.szTip[63], '\0');
    EXPECT_EQ(tray.m_IconData.szTip[kept], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TipTest,
    ::testing::Values(std::pair<std::string, std::size_t>{"Kestro", 6},
                      std::pair<std::string, std::size_t>{Repeat("a", 63), 63},
                      std::pair<std::string, std::size_t>{Repeat("a", 64), 63},
                      std::pair<std::string, std::size_t>{Repeat("a", 200), 63},
                      // 31 two-byte characters fill 62 bytes; the 32nd would straddle.
                      std::pair<std::string, std::size_t>{Repeat("\xC3\xA9", 40), 62},
                      std::pair<std::string, std::size_t>{Repeat("\xE2\x82\xAC", 30), 63}));

TEST_F(SystemTrayTest, RemovingTwiceCallsThePlatformOnce) {
    CSystemTray tray;
    ASSERT_TRUE(Create(tray, "Kestro"));
    EXPECT_TRUE(tray.RemoveIcon());
    EXPECT_TRUE(tray.RemoveIcon());
    ASSERT_EQ(m_desktop.IconEvents().size(), 2u);
    EXPECT_EQ(m_desktop.IconEvents()[1].kind, KIconEvent::Kind::kRemoved);
    EXPECT_EQ(tray.m_IconData.uFlags, 0u);
    // Removed: a new taskbar does not bring it back.
    m_desktop.RecreateTaskbar();
    m_desktop.PumpUntilIdle();
    EXPECT_TRUE(m_desktop.Icons().empty());
}

TEST_F(SystemTrayTest, AHiddenIconIsNeitherAddedNorAddedBack) {
    CSystemTray tray;
    EXPECT_TRUE(Create(tray, "Kestro", TRUE));
    EXPECT_TRUE(tray.m_bIconHidden);
    EXPECT_TRUE(tray.m_bIconRemoved);
    m_desktop.RecreateTaskbar();
    m_desktop.PumpUntilIdle();
    EXPECT_TRUE(m_desktop.Icons().empty());
    // The hidden window is a top-level popup, never shown.
    EXPECT_TRUE(::IsWindow(tray.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(tray.m_hWnd));
    EXPECT_EQ(tray.GetStyle() & WS_POPUP, static_cast<DWORD>(WS_POPUP));
}

TEST_F(SystemTrayTest, AFailedAddLeavesNothingToRemove) {
    m_desktop.SetNotifyAreaAvailable(false);
    CSystemTray tray;
    EXPECT_FALSE(Create(tray, "Kestro"));
    EXPECT_TRUE(tray.m_bTrayAvailable);
    EXPECT_TRUE(tray.m_bIconHidden);
    EXPECT_TRUE(tray.m_bIconRemoved);
    EXPECT_TRUE(tray.RemoveIcon());
    EXPECT_TRUE(m_desktop.IconEvents().empty());
}

// A balloon's text and title keep whole characters of their fields; the
// icon and its tip stay, and a taskbar made anew brings the icon back
// without the balloon.
TEST_F(SystemTrayTest, ABalloonKeepsWholeCharactersAndLeavesTheIconAsItWas) {
    CSystemTray tray;
    ASSERT_TRUE(Create(tray, "Kestro"));
    const std::string text = Repeat("\xE2\x82\xAC", 100); // 300 bytes
    const std::string title = Repeat("\xC3\xA9", 40);     // 80 bytes
    ASSERT_TRUE(tray.ShowBalloon(text.c_str(), title.c_str(), NIIF_WARNING, 10000));
    ASSERT_EQ(m_desktop.Balloons().size(), 1u);
    EXPECT_EQ(m_desktop.Balloons()[0].text, text.substr(0, 255));
    EXPECT_EQ(m_desktop.Balloons()[0].title, title.substr(0, 62));
    EXPECT_EQ(m_desktop.Balloons()[0].flags, DWORD{NIIF_WARNING});
    EXPECT_EQ(m_desktop.Balloons()[0].timeoutMs, 10000u);
    EXPECT_EQ(m_desktop.Icons()[0].tip, "Kestro");
    EXPECT_EQ(tray.m_IconData.uFlags, tray.m_nCreationFlags);

    m_desktop.RecreateTaskbar();
    m_desktop.PumpUntilIdle();
    ASSERT_EQ(m_desktop.Icons().size(), 1u);
    EXPECT_EQ(m_desktop.Balloons().size(), 1u);
}

TEST_F(SystemTrayTest, NoBalloonWithoutAShownIcon) {
    CSystemTray hidden;
    ASSERT_TRUE(Create(hidden, "Kestro", TRUE));
    EXPECT_FALSE(hidden.ShowBalloon("Line 3", "menu.dat", NIIF_WARNING, 10000));
    EXPECT_TRUE(hidden.RemoveIcon());
    CSystemTray removed;
    ASSERT_TRUE(Create(removed, "Kestro", FALSE, IDR_TRAY_MENU + 1));
    ASSERT_TRUE(removed.RemoveIcon());
    EXPECT_FALSE(removed.ShowBalloon("Line 3", "menu.dat", NIIF_WARNING, 10000));
    EXPECT_TRUE(m_desktop.Balloons().empty());
}

TEST_F(SystemTrayTest, TheDefaultItemIsCheckedAgainstTheMenuOnlyWhenItChanges) {
    CSystemTray tray;
    ASSERT_TRUE(Create(tray, "Kestro", FALSE, 999)); // no menu 999
    // The initial values: nothing to load.
    EXPECT_TRUE(tray.SetDefaultItem(0, TRUE));
    // A change is checked against the menu, and kept even when it is missing.
    EXPECT_FALSE(tray.SetDefaultItem(1, TRUE));
    EXPECT_EQ(tray.m_nDefaultItem, 1u);
    EXPECT_TRUE(tray.SetDefaultItem(1, TRUE));
    EXPECT_EQ(m_desktop.LiveMenuCount(), 0u);
}

TEST_F(SystemTrayTest, WithoutAMainWindowMouseActionsAreIgnored) {
    CSystemTray tray;
    ASSERT_TRUE(Create(tray, "Kestro"));
    EXPECT_EQ(tray.OnTrayNotification(IDR_TRAY_MENU, WM_RBUTTONUP), 0);
    EXPECT_EQ(tray.OnTrayNotification(IDR_TRAY_MENU, WM_LBUTTONDBLCLK), 0);
    EXPECT_TRUE(m_desktop.Popups().empty());
    EXPECT_TRUE(tray.IsKindOf(RUNTIME_CLASS(CSystemTray)));
    EXPECT_STREQ(tray.GetRuntimeClass()->m_lpszClassName, "CSystemTray");
    EXPECT_TRUE(tray.IsKindOf(RUNTIME_CLASS(CWnd)));
}

} // namespace
