// The base of every class that receives commands: it owns the root of the
// message-map chain and finds the handler of a command in it.
#pragma once

#include "platform/classlib/cobject.h"
#include "platform/classlib/message_map.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    CCmdTarget() = default;

    // Runs the handler of command nID with notification code nCode from this
    // object's map or its bases' maps; TRUE when one ran. pExtra and
    // pHandlerInfo are accepted for the library's signature and not used.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // The first entry of the chain that handles message (a registered message
    // is matched by the value of its variable), or NULL. For WM_COMMAND, nCode
    // and nID select the entry.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT nCode, UINT nID) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
