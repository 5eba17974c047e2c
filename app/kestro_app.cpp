#include "app/kestro_app.h"

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "res/resource.h"
#include "settings/init_registry.h"

BEGIN_MESSAGE_MAP(CKestroApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CKestroApp::OnAppAbout)
END_MESSAGE_MAP()

CKestroApp::CKestroApp() = default;

CKestroApp::~CKestroApp() = default;

BOOL CKestroApp::InitApplication() {
    // Settings that can never be saved would be lost at every change:
    // InitRegistry has told the user, and nothing is created.
    if (!InitRegistry()) {
        return FALSE;
    }
    return CWinApp::InitApplication();
}

BOOL CKestroApp::InitInstance() {
    // Only names the key of the library's own profile settings, which the
    // program does not use.
    SetRegistryKey("Orlan Dornhaven");

    CMainFrame* pFrame = new CMainFrame;
    // The frame is never shown: no WS_VISIBLE here and no ShowWindow later.
    // A failed LoadFrame has deleted the frame already.
    if (!pFrame->LoadFrame(IDR_TRAY_MENU, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, NULL)) {
        return FALSE;
    }
    m_pMainWnd = pFrame;
    return TRUE;
}

void CKestroApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
