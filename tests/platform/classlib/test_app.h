// The one application object of the class library's tests. Its start-up
// steps and the About command are hooks a test sets.
#pragma once

#include "platform/classlib.h"

#include <functional>

class CTestApp : public CWinApp {
public:
    std::function<BOOL()> onInitApplication;
    std::function<BOOL()> onInitInstance;
    int aboutCount = 0;

    BOOL InitApplication() override { return onInitApplication ? onInitApplication() : TRUE; }
    BOOL InitInstance() override { return onInitInstance ? onInitInstance() : TRUE; }
    void OnAppAbout() { ++aboutCount; }

    DECLARE_MESSAGE_MAP()
};

CTestApp& TestApp();
