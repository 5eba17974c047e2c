// The hidden window behind a test program's tray icon: Create adds the icon,
// the icon's callback message reaches OnTrayNotification before any map, and
// the icon goes with the object.
#pragma once

#include "platform/classlib.h"

inline constexpr UINT kTrayCallback = WM_APP + 10;

class CHiddenTrayWnd : public CWnd {
public:
    NOTIFYICONDATAA m_nid;

    // The tip is cut to fit the record without splitting a character.
    BOOL Create(UINT uID, LPCTSTR lpszTip) {
        if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU())) {
            return FALSE;
        }
        m_nid.cbSize = sizeof(m_nid);
        m_nid.hWnd = m_hWnd;
        m_nid.uID = uID;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_nid.uCallbackMessage = kTrayCallback;
        m_nid.hIcon = ::LoadIconA(HINSTANCE(), IDI_INFORMATION);
        ::_mbsnbcpy(reinterpret_cast<unsigned char*>(m_nid.szTip),
                    reinterpret_cast<const unsigned char*>(lpszTip), sizeof(m_nid.szTip) - 1);
        return ::Shell_NotifyIconA(NIM_ADD, &m_nid);
    }
    ~CHiddenTrayWnd() override {
        ::Shell_NotifyIconA(NIM_DELETE, &m_nid);
        DestroyWindow();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kTrayCallback) {
            return OnTrayNotification(wParam, lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    virtual LRESULT OnTrayNotification(WPARAM, LPARAM) { return 0; }
};
