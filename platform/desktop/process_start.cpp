#include "platform/desktop/process_start.h"

KStartResult KStartDetached(const KProcessRequest&) {
    return KStartResult{KStartOutcome::kNoResources, 0};
}

KWatchedProcess KStartWatched(const KProcessRequest&) {
    return KWatchedProcess{KStartResult{KStartOutcome::kNoResources, 0}, -1};
}

int KReapWatched(KWatchedProcess&) {
    return -2;
}
