/*
 * Finds and runs message handlers by walking a chain of static tables, from the object's own class
 * towards the root. The virtual GetMessageMap supplies the starting table, and each table leads to
 * its base through pfnGetBaseMap. OnCmdMsg uses this search for commands alone.
 */
#include "platform/classlib/ccmdtarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // An entry without an adapter ends a table, so the root map holds no handlers; its null base
    // function ends the chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Derived tables are searched first, so their entries win over those of a base.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT nCode, UINT nID) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnAdapter; ++e) {
            if (e->nMessage == AFX_REGISTERED_MESSAGE) {
                // A registered message that failed to register is 0 and
                // must not catch WM_NULL.
                if (e->pnRegMessage && *e->pnRegMessage != 0 && *e->pnRegMessage == message) {
                    return e;
                }
                continue;
            }
            if (e->nMessage != message) {
                continue;
            }
            if (message != WM_COMMAND) {
                return e;
            }
            // Entries cover an inclusive range: one with nID 100 and nLastID 105 takes command
            // 103, but only if the notification code is equal too.
            if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) {
                return e;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e) {
        return FALSE;
    }
    // The handler may destroy this object (a frame closing itself), so
    // nothing of it is touched afterwards.
    e->pfnAdapter(this, nID, 0, 0);
    return TRUE;
}
