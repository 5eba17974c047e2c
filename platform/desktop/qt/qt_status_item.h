// One icon of the notification area as a StatusNotifierItem of our own on
// the session bus, for hosts that take items rather than docked windows:
// the icon at the sizes hosts draw, its tip, and a menu the host draws (a
// KQtDbusMenu). What the host reports becomes an action on the icon, as a
// click on a docked icon would: its request to show the menu a context
// request, Activate (its left click) the icon's activation, and
// SecondaryActivate (its middle click; XAyatanaSecondaryActivate, which
// some hosts try first, is the same) the secondary one. A method the item
// does not have is answered UnknownMethod, on which hosts fall back.
//
// A host reports every click of a double click as one Activate; those that
// come within the desktop's double-click interval of the one before count
// once, so one double click opens one About box.
//
// ContextMenu (a host asking the item to show a menu of its own) opens the
// desktop's own popup on X11, where a popup stands where it is put (at the
// point the host gives); while it is open, the exported menu is that popup. A Wayland client cannot
// put a popup by a panel's icon (it would be a toplevel window of its own), so there the call is
// refused and the host is pointed at the menu it can draw.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_dbus_types.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

class KQtDbusMenu;

// How long a balloon stays, in milliseconds: what the program asked for,
// within the 10 to 30 seconds a notification area keeps one.
int KQtBalloonTimeout(const KBalloonView& balloon);

class KQtStatusItem final : public QDBusVirtualObject {
public:
    enum class Display { kX11, kWayland };

    // `answerOwn` answers a popup the desktop shows itself and takes it
    // away, for a host's click on one of its entries.
    KQtStatusItem(QDBusConnection bus, const KIconView& icon, Display display,
                  std::function<void(KDesktopToken, const KModalAnswer&)> answerOwn);
    // Leaves the bus, which tells the watcher that the item is gone.
    ~KQtStatusItem() override;
    KQtStatusItem(const KQtStatusItem&) = delete;
    KQtStatusItem& operator=(const KQtStatusItem&) = delete;

    // Takes a name of its own on the bus, puts the item and its menu there
    // and registers with the watcher. False, with a diagnostic that says
    // why, when the bus refuses the name or the objects.
    bool Publish();
    const QString& Service() const { return m_service; }

    void SetIcon(HICON icon);
    void SetTip(const std::string& tip);
    // The balloon as a desktop notification (org.freedesktop.Notifications),
    // in place of the one this item showed last; an empty text closes that
    // one. Sent without waiting; a session with no notification daemon is
    // told in a diagnostic, once.
    void Notify(const KBalloonView& balloon);

    // A popup the platform shows: true when the host draws it from the
    // item's menu, false when the desktop is to show its own, at `at`,
    // which is where the host asked for it if it did.
    bool Present(KDesktopToken token, const KPopupRequest& request, POINT& at);
    // The program's menus changed: a host that holds the menu hears of it.
    void MenusChanged();
    // The popup the desktop shows itself for the host closes (the host is
    // gone).
    void DismissOwnPopup();
    // True while the watcher has not yet answered the item's registration.
    bool Registering() const { return m_registering; }
    // The popup of `token` is over: the desktop answered it, or the platform
    // took it away.
    void Forget(KDesktopToken token);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariant Property(const QString& name) const;
    void Activate();
    void ContextMenu(const QDBusMessage& message);
    void Act(KIconAction action) const;
    void Emit(const char* signal) const;
    void SendNotification(const KBalloonView& balloon, bool bMarkup);
    void NotificationFailed(const QDBusError& error);

    QDBusConnection m_bus;
    HWND m_hwnd;
    UINT m_id = 0;
    Display m_display;
    QString m_service;
    KQtDbusPixmaps m_pixmaps;
    // The theme's name for the icon, which hosts draw at their own size;
    // the pixmaps are for hosts without that theme. Empty: pixmaps only.
    QString m_iconName;
    QString m_tip;
    std::unique_ptr<KQtDbusMenu> m_menu;
    bool m_ownPopupWanted = false; // ContextMenu asked for the desktop's own popup
    POINT m_ownPopupAt{};          // where it asked for it
    bool m_registering = false;
    QElapsedTimer m_lastActivate;
    bool m_published = false;
    uint m_notification = 0; // the id of the notification shown last, 0: none
    bool m_notificationFailed = false;
};
