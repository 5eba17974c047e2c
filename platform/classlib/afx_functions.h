// The library's free functions: the application and its main window, the
// module handles, window classes for library windows, message boxes and the
// start-up sequence that the process entry point runs.
#pragma once

#include "platform/winapi/types.h"
#include "platform/winapi/user.h"

#include <cassert>

class CWinApp;
class CWinThread;
class CWnd;

// The one application object (NULL before it is constructed or after it is gone).
CWinApp* AfxGetApp();
// The one user-interface thread, which is the application object.
CWinThread* AfxGetThread();
// The application's main window, or NULL.
CWnd* AfxGetMainWnd();

// The window that owns a modal thing opened for pParent: pParent itself when
// given; otherwise the newest enabled window the main window owns (a dialog
// open over it), else the main window, else NULL. The owner takes no input
// while the thing is open.
HWND AfxGetSafeOwner(CWnd* pParent);

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The module that holds the resource; the resource module when none does.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// Registers (once) a class whose windows route their messages to the CWnd
// bound to them, and returns its name; the name stays valid for the whole
// process.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = NULL, HBRUSH hbrBackground = NULL,
                            HICON hIcon = NULL);

// A modal box captioned with the application's title and owned by the main
// window, or by the dialog open over it (AfxGetSafeOwner). A box with neither an icon nor a type
// besides MB_OK / MB_OKCANCEL gets MB_ICONEXCLAMATION; MB_YESNO / MB_YESNOCANCEL get
// MB_ICONQUESTION. A NULL text shows as the empty text.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
// The style AfxMessageBox shows for nType: the icon rule above applied.
UINT AfxMessageBoxStyle(UINT nType);

// Start-up: binds the application object to its module and gives it its
// title (string AFX_IDS_APP_TITLE when it was constructed without a name).
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// The whole life of the program: InitApplication, InitInstance, Run. The
// result is the exit code: 1 when either initialisation refused, otherwise
// the code of the WM_QUIT that ended the loop.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// Frees the library's temporary wrappers; the main loop calls it when idle.
void AfxFreeTempMaps();

// The window procedure of library windows, and the dialog procedure of
// library dialogs.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Checks of the program's own assumptions: ASSERT is checked in debug
// builds only; VERIFY always evaluates its expression.
#ifndef ASSERT
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif

// The library's own resource and command ids.
#ifndef AFX_IDS_APP_TITLE
#define AFX_IDS_APP_TITLE 0xE000
#endif
#ifndef AFX_IDS_IDLEMESSAGE
#define AFX_IDS_IDLEMESSAGE 0xE001
#endif
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif
