// The notification-area icon and the hidden window behind it. A release of
// the right button shows the tray popup with the dynamic items on top; a
// double click sends the popup's default command to the main frame. When the
// taskbar is re-created the icon is added again.
#pragma once

#include "platform/classlib.h"

// The icon's callback message: wParam the icon id, lParam the mouse message.
#define WM_TRAY_CALLBACK (WM_APP + 10)

// The id of the shell's "TaskbarCreated" broadcast, registered at start-up.
extern const UINT WM_TASKBARCREATED;

class CSystemTray : public CWnd {
    DECLARE_DYNAMIC(CSystemTray)

public:
    CSystemTray();
    ~CSystemTray() override;

    // Creates the hidden window and adds the icon (unless bHidden). uID is
    // also the resource id of the popup menu. FALSE: no notification area,
    // no window, or the icon could not be added.
    BOOL Create(CWnd* pParent, UINT uCallbackMessage, LPCTSTR szTip, HICON hIcon, UINT uID,
                BOOL bHidden);
    // The popup's default item, by position or by command id.
    BOOL SetDefaultItem(UINT nItem, BOOL bByPosition);
    BOOL RemoveIcon();
    // A balloon from the icon, in place of the one it shows: the text and
    // the title are cut to whole characters of their fields; dwIcon is an
    // NIIF_ value, uTimeout in milliseconds. FALSE when the icon is not
    // shown or the notification area refuses it.
    BOOL ShowBalloon(LPCTSTR szText, LPCTSTR szTitle, DWORD dwIcon, UINT uTimeout);
    // The window that receives the popup's commands: the main window.
    CWnd* GetTargetWindow();

    virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    NOTIFYICONDATAA m_IconData;
    BOOL m_bTrayAvailable;
    BOOL m_bIconHidden;
    BOOL m_bIconRemoved;
    UINT m_nDefaultItem;
    BOOL m_bDefaultByPosition;
    UINT m_nCreationFlags;

    // Bytes of the tip field, its terminator included.
    static constexpr int MAX_TIP_LENGTH = 64;
    // ... and of the balloon's text and title fields.
    static constexpr int MAX_BALLOON_TEXT_LENGTH = 256;
    static constexpr int MAX_BALLOON_TITLE_LENGTH = 64;

protected:
    afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Menu resource uID, freshly loaded, into menu; its first submenu, or NULL
    // (menu is then destroyed).
    CMenu* LoadTrayPopup(CMenu& menu);
    LRESULT ShowPopup(CWnd* pTarget);
    LRESULT SendDefaultCommand(CWnd* pTarget);
};
