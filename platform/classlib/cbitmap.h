// A bitmap owned by the library: loaded from the resources or attached, and
// deleted with the object.
#pragma once

#include "platform/classlib/cgdiobject.h"

class CBitmap : public CGdiObject {
    DECLARE_DYNCREATE(CBitmap)

public:
    CBitmap() = default;

    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource);

    using CGdiObject::Attach;
    BOOL Attach(HBITMAP hBitmap) { return Attach(KGdiObject(hBitmap)); }

    operator HBITMAP() const { return KBitmapOf(m_hObject); }
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
};
