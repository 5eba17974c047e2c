#include "platform/winapi/internal/platform_faults.h"

KPlatformFaults& KFaults() {
    // Never destroyed: static objects may still call in while the process exits.
    static auto& faults = *new KPlatformFaults;
    return faults;
}
