// A device context held by the library, released with the object.
#pragma once

#include "platform/classlib/cobject.h"
#include "platform/winapi/gdi.h"

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)

public:
    HDC m_hDC;
    HDC m_hAttribDC;

    CDC() = default;
    ~CDC() override;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL Attach(HDC hDC);
    HDC Detach();

    int GetDeviceCaps(int nIndex) const;
};
