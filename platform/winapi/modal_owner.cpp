#include "platform/winapi/internal/modal_owner.h"

#include "platform/winapi/user.h"

KModalOwner::KModalOwner(HWND owner) {
    // An owner disabled already belongs to an outer modal thing, which
    // enables it again itself.
    if (!owner || !IsWindow(owner) || !IsWindowEnabled(owner)) {
        return;
    }
    const HWND focus = GetFocus();
    if (focus == owner || IsChild(owner, focus)) {
        m_focus = focus;
    }
    m_owner = owner;
    EnableWindow(owner, FALSE);
}

KModalOwner::~KModalOwner() {
    if (!m_owner || !IsWindow(m_owner)) {
        return;
    }
    EnableWindow(m_owner, TRUE);
    if (m_focus && IsWindow(m_focus) && IsWindowEnabled(m_focus) && GetFocus() != m_focus) {
        SetFocus(m_focus);
    }
}
