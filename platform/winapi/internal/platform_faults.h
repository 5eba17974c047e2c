// What the platform reports of itself and what can make its calls fail, in
// one place: the real values unless a test's hooks (testing_hooks.h) changed
// them. Not for program code.
#pragma once

#include "platform/winapi/types.h"

struct KPlatformFaults {
    // GetVersion's answer: 4.0, build 1381, a platform with a notification area.
    DWORD version = 0x05650004;
    // SetTimer fails for want of resources.
    bool timersFail = false;
    // SHChangeNotifyRegister fails, as where the system's watch limit is reached.
    bool watchesFail = false;
};

KPlatformFaults& KFaults();
