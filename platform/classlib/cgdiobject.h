// The library's GDI object: owns one GDI object and deletes it when the
// library object is destroyed, unless it was detached first.
#pragma once

#include "platform/classlib/cobject.h"
#include "platform/winapi/gdi.h"

class CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)

public:
    HGDIOBJ m_hObject;

    CGdiObject() = default;
    ~CGdiObject() override;

    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    int GetObject(int nCount, LPVOID lpObject) const;
};
