/*
 * Holds one device context at a time: Attach refuses a null handle or a second one, and Detach
 * passes the handle to the caller, leaving the destructor nothing to release.
 */
#include "platform/classlib/cdc.h"

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::~CDC() {
    if (m_hDC) {
        ::ReleaseDC(HWND(), Detach());
    }
}

BOOL CDC::Attach(HDC hDC) {
    if (!hDC || m_hDC) {
        return FALSE;
    }
    m_hDC = hDC;
    m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    const HDC h = m_hDC;
    m_hDC = HDC();
    m_hAttribDC = HDC();
    return h;
}

int CDC::GetDeviceCaps(int nIndex) const {
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}
