// A small program on the class library, run end to end on the headless
// desktop: a hidden frame, a tray icon on a hidden window of its own, and a
// right click that shows a popup whose chosen entry reaches the frame's map.
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "tests/platform/demo/hidden_tray_wnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kMenuId = 130;
constexpr UINT kHelloId = 48000;
constexpr UINT kExitId = 32772;

constexpr kres::MenuEntry kMenuEntries[] = {
    {MF_POPUP | MF_END, 0, "POPUP"},
    {MF_STRING, kHelloId, "&Hello"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, kExitId, "E&xit"},
};
constexpr kres::Menu kMenus[] = {{kMenuId, kMenuEntries, 4}};
constexpr kres::StringEntry kStrings[] = {{0xE000, "Demo", 4}};
constexpr kres::Module kModule = {
    0x0409, kStrings, 1, kMenus, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
};

class CDemoApp : public CWinApp {};
CDemoApp theApp;

// Registered during static initialisation, as the map entry expects.
const UINT g_taskbarCreated = ::RegisterWindowMessageA("TaskbarCreated");

// The icon's hidden window; a new taskbar reaches it through its map.
class CDemoTray : public CHiddenTrayWnd {
public:
    BOOL Create() { return CHiddenTrayWnd::Create(kMenuId, "Demo"); }

    LRESULT OnTaskbarCreated(WPARAM, LPARAM) { return ::Shell_NotifyIconA(NIM_ADD, &m_nid); }

    LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam) override {
        CWnd* pTarget = AfxGetThread()->GetMainWnd();
        if (wParam != kMenuId || !pTarget || LOWORD(lParam) != WM_RBUTTONUP) {
            return 0;
        }
        CMenu menu;
        if (!menu.LoadMenu(kMenuId)) {
            return 0;
        }
        CMenu* pPopup = menu.GetSubMenu(0);
        pPopup->SetDefaultItem(0, TRUE);
        POINT pt;
        ::GetCursorPos(&pt);
        pTarget->SetForegroundWindow();
        pPopup->TrackPopupMenu(TPM_LEFTALIGN, pt.x, pt.y, pTarget);
        pTarget->PostMessage(WM_NULL);
        return 1;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoTray, CHiddenTrayWnd)
ON_REGISTERED_MESSAGE(g_taskbarCreated, &CDemoTray::OnTaskbarCreated)
END_MESSAGE_MAP()

std::vector<UINT> g_commands;

class CDemoFrame : public CFrameWnd {
public:
    CDemoTray m_tray;

    int OnCreate(LPCREATESTRUCT lpCreateStruct) {
        if (CFrameWnd::OnCreate(lpCreateStruct) == -1 || !m_tray.Create()) {
            return -1;
        }
        return 0;
    }
    void OnHello() { g_commands.push_back(kHelloId); }
    void OnExit() {
        g_commands.push_back(kExitId);
        CFrameWnd::OnClose();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(kHelloId, &CDemoFrame::OnHello)
ON_COMMAND(kExitId, &CDemoFrame::OnExit)
END_MESSAGE_MAP()

} // namespace

TEST(TrayDemoTest, RightClickChoosesAnEntryThatReachesTheFramesMap) {
    kres::RegisterProgramModule(kModule);
    KHeadlessDesktop desktop;
    desktop.Install();
    g_commands.clear();
    theApp.SetCurrentHandles();

    CDemoFrame* frame = new CDemoFrame;
    ASSERT_TRUE(frame->LoadFrame(kMenuId));
    theApp.m_pMainWnd = frame;
    ASSERT_EQ(desktop.Icons().size(), 1u);
    const HWND hTray = frame->m_tray.m_hWnd;
    EXPECT_EQ(desktop.Icons()[0].tip, "Demo");

    desktop.ChoosePopupEntry("Hello");
    desktop.RightClickIcon(hTray, kMenuId);
    desktop.PumpUntilIdle();
    ASSERT_EQ(desktop.Popups().size(), 1u);
    const KPopupRequest& shown = desktop.Popups()[0].request;
    EXPECT_EQ(shown.owner, frame->m_hWnd);
    ASSERT_EQ(shown.entries.size(), 3u);
    EXPECT_EQ(shown.entries[0].text, "&Hello");
    EXPECT_TRUE(shown.entries[0].isDefault);
    EXPECT_EQ(g_commands, std::vector<UINT>{kHelloId});

    // A new taskbar reaches the hidden window through its map, which adds
    // the icon again.
    desktop.RecreateTaskbar();
    desktop.PumpUntilIdle();
    ASSERT_EQ(desktop.Icons().size(), 1u);
    EXPECT_EQ(desktop.Icons()[0].hwnd, hTray);

    // Exit from the popup ends the program's loop and takes the icon away.
    desktop.ChoosePopupEntry("Exit");
    desktop.RightClickIcon(hTray, kMenuId);
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(g_commands, (std::vector<UINT>{kHelloId, kExitId}));
    EXPECT_TRUE(desktop.Icons().empty());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}
