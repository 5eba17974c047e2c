/*
 * Owns at most one GDI handle. Attach takes ownership, Detach gives it up, and the destructor
 * deletes whatever is still held.
 */
#include "platform/classlib/cgdiobject.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject || m_hObject) {
        return FALSE;
    }
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    const HGDIOBJ h = m_hObject;
    m_hObject = HGDIOBJ();
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) {
        return FALSE;
    }
    // Detach clears the member before the deletion, so the object is empty afterwards even if the
    // deletion fails.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}
