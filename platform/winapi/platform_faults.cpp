/*
 * Holds the one KPlatformFaults, built on first use and never destroyed.
 */
#include "platform/winapi/internal/platform_faults.h"
#include "platform/no_destructor.h"

KPlatformFaults& KFaults() {
    static KNoDestructor<KPlatformFaults> faults;
    return *faults;
}
