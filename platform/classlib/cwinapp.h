// The application object: exactly one exists, constructed before the entry
// point runs. It holds the title, the module and the main window, and it is
// the last stop of command routing.
#pragma once

#include "platform/classlib/cstring.h"
#include "platform/classlib/cwinthread.h"

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    // Without a name the title is string AFX_IDS_APP_TITLE, loaded at start-up.
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    // Ends at once when InitInstance left no main window.
    int Run() override;
    int ExitInstance() override;

    // Names the company key of the library's own profile settings; only the
    // name is kept.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

    // The box behind AfxMessageBox.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Start-up: sets the title when none was given (AfxWinInit calls it).
    void SetCurrentHandles();

private:
    CString m_strAppName;
    CString m_strRegistryKey;
};
