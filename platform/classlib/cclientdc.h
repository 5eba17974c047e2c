// The device context of a window's client area, for as long as the object lives.
#pragma once

#include "platform/classlib/cdc.h"

class CWnd;

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)

public:
    // A NULL window gives the screen's device context.
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};
