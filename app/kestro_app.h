// The application object: it checks at start-up that the settings can be
// written, creates the hidden main frame and answers the About command.
#pragma once

#include "platform/classlib.h"

class CKestroApp : public CWinApp {
public:
    // Without a name: the title, the caption of every message box, is
    // string AFX_IDS_APP_TITLE.
    CKestroApp();
    ~CKestroApp() override;

    BOOL InitInstance() override;
    BOOL InitApplication() override;

    // Also run by items whose function word is AUTHORS.
    afx_msg void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
