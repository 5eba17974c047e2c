// The owner of a modal box or common dialog takes no input while it is open;
// when it closes the owner is enabled again and the focus goes back to the
// control that had it, as a person expects on returning to a dialog.
#pragma once

#include "platform/winapi/types.h"

class KModalOwner {
public:
    explicit KModalOwner(HWND owner);
    ~KModalOwner();
    KModalOwner(const KModalOwner&) = delete;
    KModalOwner& operator=(const KModalOwner&) = delete;

private:
    HWND m_owner;
    HWND m_focus;
};
