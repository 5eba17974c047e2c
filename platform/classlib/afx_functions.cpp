#include "platform/classlib/afx_functions.h"

#include "platform/classlib/cstring.h"
#include "platform/classlib/cwinapp.h"
#include "platform/classlib/cwnd.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/resources.h"

#include <cstdio>
#include <set>
#include <string>

CWnd* AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

namespace {

bool IsOwnedBy(HWND hWnd, HWND hOwner) {
    // A bound on the walk, should an owner chain ever loop.
    int nDepth = 0;
    for (HWND h = ::GetWindow(hWnd, GW_OWNER); h && nDepth < 64; h = ::GetWindow(h, GW_OWNER)) {
        if (h == hOwner) {
            return true;
        }
        ++nDepth;
    }
    return false;
}

} // namespace

HWND AfxGetSafeOwner(CWnd* pParent) {
    if (pParent) {
        return pParent->m_hWnd;
    }
    CWnd* pMainWnd = AfxGetMainWnd();
    const HWND hMain = pMainWnd ? pMainWnd->m_hWnd : HWND();
    if (!hMain) {
        return HWND();
    }
    // Top-level windows come in the order they were made, so the last match
    // is the innermost dialog.
    HWND hOwner = hMain;
    for (HWND h = ::GetWindow(hMain, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h != hMain && ::IsWindowEnabled(h) && ::IsWindowVisible(h) && IsOwnedBy(h, hMain)) {
            hOwner = h;
        }
    }
    return hOwner;
}

HINSTANCE AfxGetInstanceHandle() {
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_hInstance) {
        return pApp->m_hInstance;
    }
    return ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    const HINSTANCE hInst = kres::FindModuleHolding(lpszName, lpszType);
    return hInst ? hInst : AfxGetResourceHandle();
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // The names live as long as the process; a set never moves its strings.
    static auto* names = new std::set<std::string>;
    const HINSTANCE hInst = AfxGetInstanceHandle();
    char name[96];
    std::snprintf(name, sizeof(name), "Afx:%x:%x:%x:%x:%x", hInst.Value(), nClassStyle,
                  hCursor.Value(), hbrBackground.Value(), hIcon.Value());
    const std::string& stored = *names->insert(name).first;

    WNDCLASSA wc;
    wc.style = nClassStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = hInst;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = stored.c_str();
    // Registered again on every call: a platform that was reset in between
    // (a test's fresh desktop) has forgotten it; "already there" is fine.
    ::RegisterClassA(&wc);
    return stored.c_str();
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* pApp = AfxGetApp();
    if (pApp) {
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    }
    // No application object: the same rule, without a title.
    return ::MessageBoxA(HWND(), lpszText ? lpszText : "", nullptr, AfxMessageBoxStyle(nType));
}

UINT AfxMessageBoxStyle(UINT nType) {
    if ((nType & MB_ICONMASK) != 0) {
        return nType;
    }
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return nType | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return nType | MB_ICONQUESTION;
    default:
        return nType;
    }
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString strPrompt;
    strPrompt.LoadString(nIDPrompt);
    if (nIDHelp == static_cast<UINT>(-1)) {
        nIDHelp = nIDPrompt;
    }
    return AfxMessageBox(strPrompt, nType, nIDHelp);
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp) {
        return FALSE;
    }
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    pApp->SetCurrentHandles();
    return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp) {
        std::fputs("kestro: the program has no application object\n", stderr);
        return 1;
    }
    if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) {
        return 1;
    }
    int nReturnCode = 1;
    if (!pApp->InitApplication()) {
        // Nothing was created; nothing to undo.
    } else if (!pApp->InitInstance()) {
        // A main window left behind is destroyed without posting the quit
        // that ends a loop nobody runs.
        CWnd* pMainWnd = pApp->m_pMainWnd;
        pApp->m_pMainWnd = nullptr;
        if (pMainWnd) {
            pMainWnd->DestroyWindow();
        }
        pApp->ExitInstance();
    } else {
        nReturnCode = pApp->Run();
        // A loop ended by a quit from inside a modal loop, or because nobody
        // is left to give input, leaves the main window standing: it goes
        // now, so the program ends as it does when the window is closed.
        // It is no longer the main window, so its end posts no second quit.
        if (CWnd* pMainWnd = pApp->m_pMainWnd) {
            pApp->m_pMainWnd = nullptr;
            pMainWnd->DestroyWindow();
        }
    }
    AfxFreeTempMaps();
    return nReturnCode;
}
