/*
 * Registers the application object in g_pApp, where AfxGetApp and AfxGetThread find it, and holds
 * its title and registry key name. The public name pointers point into the private CStrings, so
 * they are set again after each change of those strings. The message loop itself is CWinThread's.
 */
#include "platform/classlib/cwinapp.h"

#include "platform/classlib/afx_functions.h"

namespace {
CWinApp* g_pApp = nullptr;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWinThread* AfxGetThread() {
    return g_pApp;
}

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // An application object constructed later has replaced this one and stays registered.
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

void CWinApp::SetCurrentHandles() {
    if (!m_pszAppName) {
        // The title comes from the resources, which registered themselves
        // during static initialisation: this runs after that, never before.
        if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE)) {
            m_strAppName.Empty();
        }
        m_pszAppName = m_strAppName;
    }
    if (!m_pszExeName) {
        m_pszExeName = m_pszAppName;
    }
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    // With no main window AfxWindowGone has no cause to post the quit message, so it is posted
    // here.
    if (!m_pMainWnd) {
        ::PostQuitMessage(0);
    }
    return CWinThread::Run();
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
}

// If the string cannot be loaded, strKey stays empty and so does the key name.
void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString strKey;
    strKey.LoadString(nIDRegistryKey);
    SetRegistryKey(strKey);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    return ::MessageBoxA(AfxGetSafeOwner(nullptr), lpszPrompt ? lpszPrompt : "", m_pszAppName,
                         AfxMessageBoxStyle(nType));
}
