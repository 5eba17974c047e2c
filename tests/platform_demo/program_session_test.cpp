// A program built like Kestro on the class library, run for one whole session
// with the program's own resources on the headless desktop: an application
// with the About command, a hidden frame on menu 130 that ticks a timer, a
// tray window of its own, the About box and an options dialog with data
// exchange, focus checks and a file dialog, then Exit.
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"
#include "tests/platform_classlib/shown_control.h"
#include "tests/platform_demo/hidden_tray_wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimerId = 9478;
constexpr UINT kPeriod = 60000;
constexpr const char* kChosenFile = "/home/me/menus/today.dat";

// What the session saw, for the test to look at once Run() is over.
struct Session {
    int ticks = 0;
    int ticksWhileAboutOpen = 0;
    bool aboutOpen = false;
    int aboutCommands = 0;
    int aboutResult = 0;
    HWND hFrame;
    bool frameDeleted = false;
    std::vector<std::string> optionsEvents;
    int optionsResult = 0;
    int optionsMinutes = 0;
    std::string optionsPath;
};
Session g_session;

class CSessionTray : public CHiddenTrayWnd {
public:
    BOOL Create() {
        CString tip;
        tip.LoadString(IDS_TRAY_TIP);
        return CHiddenTrayWnd::Create(IDR_TRAY_MENU, tip);
    }

    LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam) override {
        CWnd* pTarget = AfxGetThread() ? AfxGetThread()->GetMainWnd() : nullptr;
        if (wParam != IDR_TRAY_MENU || !pTarget || LOWORD(lParam) != WM_RBUTTONUP) {
            return 0;
        }
        CMenu menu;
        const HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_TRAY_MENU), RT_MENU);
        if (!menu.Attach(::LoadMenuA(hInst, MAKEINTRESOURCE(IDR_TRAY_MENU)))) {
            return 0;
        }
        CMenu* pPopup = CMenu::FromHandle(::GetSubMenu(menu.m_hMenu, 0));
        if (!pPopup) {
            return 0;
        }
        ::SetMenuDefaultItem(pPopup->m_hMenu, 1, TRUE);
        POINT pt;
        ::GetCursorPos(&pt);
        pTarget->SetForegroundWindow();
        ::TrackPopupMenu(pPopup->m_hMenu, 0, pt.x, pt.y, 0, pTarget->m_hWnd, NULL);
        pTarget->PostMessage(WM_NULL);
        return 1;
    }
};

class CSessionOptions : public CDialog {
public:
    CSessionOptions() : CDialog(IDD_OPTIONS) {}

    CEdit m_editPath;
    CButton m_btnSelectFile;
    CEdit m_editMinutes;
    CString m_strMinutesText;
    CString m_strPathText;
    int m_nMinutes = 0;
    CString m_strPath;

    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_FILE_PATH, m_editPath);
        DDX_Control(pDX, IDC_SELECT_FILE, m_btnSelectFile);
        DDX_Control(pDX, IDC_MINUTES, m_editMinutes);
        DDX_Text(pDX, IDC_MINUTES, m_strMinutesText);
        DDX_Text(pDX, IDC_FILE_PATH, m_strPathText);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_strPathText = m_strPath;
        UpdateData(FALSE);
        CString strMinutes;
        strMinutes.Format("%d", m_nMinutes);
        m_editMinutes.SetWindowText(strMinutes);
        return TRUE;
    }
    void OnOK() override {
        UpdateData(TRUE);
        m_nMinutes = std::atoi(m_strMinutesText);
        m_strPath = m_strPathText;
        CDialog::OnOK();
    }
    afx_msg void OnKillFocusMinutes() {
        UpdateData(TRUE);
        g_session.optionsEvents.push_back("killfocus " + std::string(m_strMinutesText));
        if (std::atoi(m_strMinutesText) != 0) {
            return;
        }
        CString strMessage;
        strMessage.LoadString(IDS_INVALID_DURATION);
        AfxMessageBox(strMessage, MB_OK, 0);
        m_editMinutes.SetWindowText("");
        m_editMinutes.SetFocus();
    }
    afx_msg void OnSelectFile() {
        g_session.optionsEvents.push_back("select file");
        CFileDialog dlg(TRUE, "dat", "*.dat", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Data files (*.dat)|*.dat||");
        if (dlg.DoModal() == IDOK) {
            m_strPathText = dlg.m_ofn.lpstrFile;
            m_editPath.SetWindowText(m_strPathText);
        }
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSessionOptions, CDialog)
ON_EN_KILLFOCUS(IDC_MINUTES, &CSessionOptions::OnKillFocusMinutes)
ON_BN_CLICKED(IDC_SELECT_FILE, &CSessionOptions::OnSelectFile)
END_MESSAGE_MAP()

// The About box has no code of its own; it notes that it is open so that the
// frame's ticks can be counted while the person reads it.
class CSessionAbout : public CDialog {
public:
    CSessionAbout() : CDialog(IDD_ABOUTBOX) {}
    BOOL OnInitDialog() override {
        g_session.aboutOpen = true;
        return CDialog::OnInitDialog();
    }
};

class CSessionFrame : public CFrameWnd {
public:
    CSessionTray m_tray;

    ~CSessionFrame() override {
        KillTimer(kTimerId);
        g_session.frameDeleted = true;
    }

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
        if (CFrameWnd::OnCreate(lpCreateStruct) == -1 || !m_tray.Create()) {
            return -1;
        }
        return SetTimer(kTimerId, kPeriod, NULL) ? 0 : -1;
    }
    afx_msg void OnTimer(UINT nIDEvent) {
        if (nIDEvent == kTimerId) {
            ++g_session.ticks;
            if (g_session.aboutOpen) {
                ++g_session.ticksWhileAboutOpen;
            }
        }
        Default();
    }
    afx_msg void OnOptions() {
        CSessionOptions dlg;
        dlg.m_nMinutes = 5;
        dlg.m_strPath = "C:\\";
        g_session.optionsResult = dlg.DoModal();
        g_session.optionsMinutes = dlg.m_nMinutes;
        g_session.optionsPath = dlg.m_strPath;
    }
    afx_msg void OnExit() { CFrameWnd::OnClose(); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSessionFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_OPTIONS, &CSessionFrame::OnOptions)
ON_WM_TIMER()
ON_COMMAND(ID_EXIT, &CSessionFrame::OnExit)
END_MESSAGE_MAP()

CSessionFrame* g_pFrame = nullptr;

class CSessionApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CSessionFrame* pFrame = new CSessionFrame;
        if (!pFrame->LoadFrame(IDR_TRAY_MENU, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, NULL)) {
            return FALSE;
        }
        g_pFrame = pFrame;
        g_session.hFrame = pFrame->m_hWnd;
        m_pMainWnd = pFrame;
        return TRUE;
    }
    afx_msg void OnAppAbout() {
        ++g_session.aboutCommands;
        CSessionAbout dlg;
        g_session.aboutResult = dlg.DoModal();
        g_session.aboutOpen = false;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSessionApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CSessionApp::OnAppAbout)
END_MESSAGE_MAP()

CSessionApp theApp;

} // namespace

TEST(ProgramSessionTest, AboutOptionsAndExitFromTheTrayPopup) {
    KHeadlessDesktop desktop;
    desktop.Install();

    const auto rightClick = [&] { desktop.RightClickIcon(g_pFrame->m_tray.m_hWnd, IDR_TRAY_MENU); };
    desktop.WhenIdle([&] { desktop.AdvanceClock(kPeriod); });
    desktop.WhenIdle(rightClick);
    desktop.ChoosePopupEntry("About...");
    // The person reads the About box long enough for the frame's timer to come due.
    desktop.ScriptDialog({KDialogStep::Pause(2 * kPeriod), KDialogStep::Enter()});
    desktop.WhenIdle(rightClick);
    desktop.ChoosePopupEntry("Options...");
    desktop.ScriptDialog({
        KDialogStep::Replace(IDC_MINUTES, "0"),
        KDialogStep::Focus(IDC_FILE_PATH), // refused: the box is emptied and keeps the focus
        KDialogStep::Replace(IDC_MINUTES, "7"),
        KDialogStep::Focus(IDC_FILE_PATH),
        KDialogStep::Press(IDC_SELECT_FILE),
        KDialogStep::Focus(IDC_FILE_PATH),
        KDialogStep::Enter(),
    });
    desktop.AnswerMessageBox(IDOK);
    desktop.ChooseFile(kChosenFile);
    desktop.WhenIdle(rightClick);
    desktop.ChoosePopupEntry("Exit");

    char cmdLine[] = "";
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), cmdLine, SW_SHOWNORMAL), 0);

    // Exit ended the loop; the frame and its tray icon are gone.
    EXPECT_TRUE(g_session.frameDeleted);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_TRUE(desktop.Icons().empty());
    // Each right click showed menu 130's popup, About in bold, owned by the frame.
    struct Entry {
        KMenuEntryView::Kind kind;
        UINT id;
        const char* text;
    } const entries[] = {
        {KMenuEntryView::Kind::kSeparator, 0, ""},
        {KMenuEntryView::Kind::kString, ID_APP_ABOUT, "&About..."},
        {KMenuEntryView::Kind::kString, ID_OPTIONS, "&Options..."},
        {KMenuEntryView::Kind::kSeparator, 0, ""},
        {KMenuEntryView::Kind::kString, ID_EXIT, "&Exit"},
    };
    ASSERT_EQ(desktop.Popups().size(), 3u);
    for (const KShownPopup& popup : desktop.Popups()) {
        EXPECT_EQ(popup.request.owner, g_session.hFrame);
        ASSERT_EQ(popup.request.entries.size(), std::size(entries));
        for (std::size_t i = 0; i < std::size(entries); ++i) {
            const KMenuEntryView& shown = popup.request.entries[i];
            EXPECT_EQ(shown.kind, entries[i].kind) << i;
            EXPECT_EQ(shown.id, entries[i].id) << i;
            EXPECT_EQ(shown.text, entries[i].text) << i;
            EXPECT_EQ(shown.isDefault, i == 1) << i;
        }
    }
    EXPECT_EQ(desktop.Popups()[0].chosen, static_cast<UINT>(ID_APP_ABOUT));

    // The frame does not handle About: the application object does, with the
    // About box, and the timer ticked while the box was open.
    EXPECT_EQ(g_session.aboutCommands, 1);
    EXPECT_EQ(g_session.aboutResult, IDOK);
    ASSERT_EQ(desktop.Dialogs().size(), 2u);
    EXPECT_EQ(desktop.Dialogs()[0].view.caption, "About Kestro - Quorvane");
    EXPECT_FALSE(desktop.Dialogs()[0].byDefault);
    EXPECT_GE(g_session.ticksWhileAboutOpen, 1);
    EXPECT_GT(g_session.ticks, g_session.ticksWhileAboutOpen);

    // Options: an empty period is refused in a box captioned with the title,
    // a file dialog fills the path, and OK hands back both values.
    const KShownDialog& options = desktop.Dialogs()[1];
    EXPECT_EQ(options.view.caption, "Options");
    EXPECT_EQ(g_session.optionsEvents,
              (std::vector<std::string>{"killfocus 0", "killfocus 7", "select file"}));
    ASSERT_EQ(desktop.MessageBoxes().size(), 1u);
    const KMessageBoxRequest& box = desktop.MessageBoxes()[0].request;
    EXPECT_EQ(box.caption, "Kestro");
    EXPECT_EQ(box.owner, options.view.hwnd); // the dialog waits for the box
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(box.text, "Error ! Invalid duration.\nPlease type a correct duration.\n (minimum "
                        "duration: 1 minute)");
    ASSERT_EQ(desktop.CommonDialogs().size(), 1u);
    const KCommonDialogRequest& file = desktop.CommonDialogs()[0].request;
    EXPECT_EQ(file.kind, KCommonDialogKind::kFileOpen);
    EXPECT_EQ(file.fileName, "*.dat");
    EXPECT_EQ(file.defaultExt, "dat");
    EXPECT_EQ(file.flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    ASSERT_EQ(file.filters.size(), 1u);
    EXPECT_EQ(file.filters[0].description, "Data files (*.dat)");
    EXPECT_EQ(file.filters[0].pattern, "*.dat");
    ASSERT_NE(Control(options, IDC_FILE_PATH), nullptr);
    EXPECT_EQ(Control(options, IDC_FILE_PATH)->text, kChosenFile);
    EXPECT_EQ(g_session.optionsResult, IDOK);
    EXPECT_EQ(g_session.optionsMinutes, 7);
    EXPECT_EQ(g_session.optionsPath, kChosenFile);
}
