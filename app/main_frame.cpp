#include "app/main_frame.h"

#include "app/options_dlg.h"
#include "app/reload_report.h"
#include "menu/popup/dynamic_ids.h"
#include "res/resource.h"
#include "settings/load_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_OPTIONS, &CMainFrame::OnOptions)
ON_WM_TIMER()
ON_COMMAND(ID_EXIT, &CMainFrame::OnExit)
ON_MESSAGE(WM_CHECKFILE_CHANGED, &CMainFrame::OnCheckFileChanged)
ON_COMMAND_RANGE(ID_DYNAMIC_FIRST, ID_DYNAMIC_FIRST + MAX_DYNAMIC_INDEX, &CMainFrame::OnDynamicItem)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_ulFileNotify(0) {
    CString strMinutes;
    strMinutes.LoadString(IDS_DEFAULT_MINUTES);
    m_nCheckMinutes = std::atoi(strMinutes);
    m_strCheckPath.LoadString(IDS_DEFAULT_PATH);
}

CMainFrame::~CMainFrame() {
    // The members go after this, in reverse order: the tree, the path, and
    // last the tray icon, which takes the icon out of the notification area.
    KillTimer(CHECK_TIMER_ID);
    UnwatchCheckFile();
}

void CMainFrame::LoadSettings() {
    ::LoadSettings(m_nCheckMinutes, m_strCheckPath);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    LoadSettings();
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    CString strTip;
    strTip.LoadString(IDS_TRAY_TIP);
    // No notification area: the program cannot be reached, so it does not start.
    if (!m_TrayIcon.Create(NULL, WM_TRAY_CALLBACK, strTip, ::LoadIconA(NULL, IDI_INFORMATION),
                           IDR_TRAY_MENU, FALSE)) {
        return -1;
    }
    // Position 0 is a separator; position 1 is "&About...".
    m_TrayIcon.SetDefaultItem(1, TRUE);
    SetCheckTimer(m_nCheckMinutes);
    return 0;
}

void CMainFrame::SetCheckTimer(int nMinutes) {
    // The stored period stays as it was given; only what reaches the timer
    // is brought into the range it can count.
    const int nTimerMinutes = std::clamp(nMinutes, MIN_TIMER_MINUTES, MAX_TIMER_MINUTES);
    if (SetTimer(CHECK_TIMER_ID, static_cast<UINT>(nTimerMinutes) * 60000u, NULL)) {
        m_nCheckMinutes = nMinutes;
    } else {
        LPSTR lpMsgBuf = NULL;
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         NULL, ::GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                         reinterpret_cast<LPSTR>(&lpMsgBuf), 0, NULL);
        ::MessageBoxA(NULL, lpMsgBuf ? lpMsgBuf : "", "Error", MB_OK | MB_ICONINFORMATION);
        ::LocalFree(lpMsgBuf);
    }
    // Reload now in either case, before returning.
    ::SendMessageA(m_hWnd, WM_TIMER, CHECK_TIMER_ID, 0);
}

void CMainFrame::OnTimer(UINT nIDEvent) {
    if (nIDEvent == CHECK_TIMER_ID) {
        // Watched before it is read, so that no change falls between the two.
        WatchCheckFile();
        // A file that cannot be read leaves the tree empty, without a word.
        CReloadReport report;
        const bool bRead = report.Read(m_strCheckPath, m_DynamicMenu);
        m_DynamicMenu.AddToMainMenu(0);
        if (bRead) {
            ReportFindings(report);
        }
    }
    Default();
}

void CMainFrame::ReportFindings(const CReloadReport& report) {
    // A file that could not be read in between leaves the digest as it was:
    // an editor that replaces the file may leave it missing for a moment.
    if (m_bReadDigestKnown && report.Digest() == m_nReadDigest) {
        return;
    }
    m_nReadDigest = report.Digest();
    m_bReadDigestKnown = true;
    if (report.Findings().empty()) {
        return;
    }
    const std::string strPath(m_strCheckPath);
    std::fprintf(stderr, "kestro: %s\n", report.ErrorLine(strPath).c_str());
    const std::string strText = report.BalloonText(CSystemTray::MAX_BALLOON_TEXT_LENGTH - 1);
    const std::string strTitle = report.BalloonTitle(strPath);
    m_TrayIcon.ShowBalloon(strText.c_str(), strTitle.c_str(), NIIF_WARNING, BALLOON_TIMEOUT_MS);
}

void CMainFrame::WatchCheckFile() {
    // Watched anew at each reload: the watch follows a path set in Options,
    // and one lost with its folder (deleted, moved away) comes back with the
    // first reload that finds the folder again. The new registration is made
    // before the old one goes, so no change falls between them.
    const ULONG ulOld = m_ulFileNotify;
    m_ulFileNotify = 0;
    // A file that cannot be watched (its folder missing, the system's watch
    // limit reached) is read on the timer alone, without a word.
    PIDLIST_ABSOLUTE pidl = ::ILCreateFromPathA(m_strCheckPath);
    if (pidl) {
        SHChangeNotifyEntry entry;
        entry.pidl = pidl;
        entry.fRecursive = FALSE;
        // Editors save by writing a new file and renaming it over the old one.
        const LONG lEvents =
            SHCNE_CREATE | SHCNE_DELETE | SHCNE_RENAMEITEM | SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES;
        m_ulFileNotify = ::SHChangeNotifyRegister(m_hWnd, SHCNRF_InterruptLevel | SHCNRF_ShellLevel,
                                                  lEvents, WM_CHECKFILE_CHANGED, 1, &entry);
        ::ILFree(pidl);
    }
    if (ulOld) {
        ::SHChangeNotifyDeregister(ulOld);
    }
}

void CMainFrame::UnwatchCheckFile() {
    if (m_ulFileNotify) {
        ::SHChangeNotifyDeregister(m_ulFileNotify);
        m_ulFileNotify = 0;
    }
}

LRESULT CMainFrame::OnCheckFileChanged(WPARAM, LPARAM) {
    // Read as the timer reads it; the period itself runs on untouched.
    ::SendMessageA(m_hWnd, WM_TIMER, CHECK_TIMER_ID, 0);
    return 0;
}

void CMainFrame::OnOptions() {
    COptionsDlg dlg(NULL);
    dlg.m_nMinutes = m_nCheckMinutes;
    dlg.SetPath(m_strCheckPath);
    if (dlg.DoModal() != IDOK) {
        return;
    }
    // The dialog has written the registry; the path goes first, so a new
    // file is read before the timer restarts and reads it once more.
    if (dlg.m_bPathChanged) {
        m_strCheckPath = dlg.GetPath();
        ::SendMessageA(m_hWnd, WM_TIMER, CHECK_TIMER_ID, 0);
    }
    if (dlg.m_bMinutesChanged) {
        m_nCheckMinutes = dlg.m_nMinutes;
        SetCheckTimer(m_nCheckMinutes);
    }
}

void CMainFrame::OnExit() {
    // Also safe from inside a dialog's loop: the library then lets the
    // handlers below return first.
    CFrameWnd::OnClose();
}
