// The hidden main frame: it owns the tray icon, the menu tree read from the
// definition file and the live copies of the two settings; it drives the
// reload timer and the watch on the file, and handles Options, Exit and the
// dynamic item commands. It is never shown.
#pragma once

#include "menu/dynamic_menu.h"
#include "platform/classlib.h"
#include "tray/system_tray.h"

#include <cstdint>
#include <string>

class CReloadReport;

// The reload timer on the frame's window.
inline constexpr UINT CHECK_TIMER_ID = 9478;
// The periods the timer is given, in minutes: at least one, so that a period
// of 0 does not reload the file without pause, and at most what a 32-bit
// count of milliseconds holds.
inline constexpr int MIN_TIMER_MINUTES = 1;
inline constexpr int MAX_TIMER_MINUTES = 71582;
// How long the balloon about a broken file stays, in milliseconds.
inline constexpr UINT BALLOON_TIMEOUT_MS = 10000;

// What the shell posts to the frame when the definition file changes.
#define WM_CHECKFILE_CHANGED (WM_APP + 11)

class CMainFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Fills m_nCheckMinutes and m_strCheckPath from the registry, keeping the
    // defaults where nothing can be read.
    void LoadSettings();
    // (Re)starts the reload timer and reloads the definition file at once.
    void SetCheckTimer(int nMinutes);

    CSystemTray m_TrayIcon;
    int m_nCheckMinutes;
    CString m_strCheckPath;
    CDynamicMenu m_DynamicMenu;
    // The shell's registration for changes to the file, 0 while there is none.
    ULONG m_ulFileNotify;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnOptions();
    afx_msg void OnTimer(UINT nIDEvent);
    afx_msg void OnExit();
    afx_msg void OnDynamicItem(UINT nID);
    afx_msg LRESULT OnCheckFileChanged(WPARAM wParam, LPARAM lParam);

    // (Re)registers for changes to the file at m_strCheckPath.
    void WatchCheckFile();
    void UnwatchCheckFile();

    // The item commands: what an item's function word runs.
    void ShowAbout();
    void ShowFileOpenDialog();
    void ShowItemMessage(int nIndex);
    void ShowNoFunctionMessage();
    void ShowPrintDialog();
    void ShowColorDialog();
    void ShowFontDialog();
    void RunItemProgram(int nIndex);
    void OpenItemDocument(int nIndex);
    void ReportUnknownFunction(int nIndex);
    // Whether the items of the menu file may start anything now: only when
    // nobody but the person (or root) can change the file. Otherwise it says
    // why in a box that pszFailure heads, and returns FALSE.
    BOOL MayStartFromMenuFile(const std::string& strName, const char* pszFailure);
    // The box of an item that could not start or open what it names: its
    // name, what it names (pszWhat: strWhat, left out for NULL) and why.
    void ReportCannotStart(const char* pszFailure, const std::string& strName, const char* pszWhat,
                           const std::string& strWhat, const std::string& strReason);

    // Tells of the findings in a file read afresh, once per content: on
    // standard error and in a balloon from the icon.
    void ReportFindings(const CReloadReport& report);
    // The digest of the file as last read; none until a file was read.
    std::uint64_t m_nReadDigest = 0;
    bool m_bReadDigestKnown = false;

    DECLARE_MESSAGE_MAP()
};
