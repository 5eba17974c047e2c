/*
 * Gets a device context on construction and gives it back on destruction, to the same window.
 */
#include "platform/classlib/cclientdc.h"

#include "platform/classlib/cwnd.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : HWND()) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    // Detach empties the base part, so the CDC destructor does not release the context twice.
    if (m_hDC) {
        ::ReleaseDC(m_hWnd, Detach());
    }
}
