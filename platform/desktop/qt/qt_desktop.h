// The real desktop: the platform's model presented with Qt 6 Widgets. The
// notification area is an item of our own where the session bus has a
// StatusNotifierWatcher (its popups drawn by the host), else QSystemTrayIcon
// over XEmbed; popups are QMenus, boxes and the
// common dialogs Qt's own, dialogs KQtDialogs. Nothing here runs a loop of
// its own: every modal thing is shown with popup(), open() or show(), and
// its outcome goes back as KInputAnswer while the platform's loop waits.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_launch_focus.h"
#include "platform/desktop/qt/qt_notification_area.h"
#include "platform/desktop/qt/qt_opener.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class KQtDialog;
class KQtStatusItem;

class KQtDesktop final : public QObject, public KDesktop {
public:
    KQtDesktop();
    ~KQtDesktop() override;
    KQtDesktop(const KQtDesktop&) = delete;
    KQtDesktop& operator=(const KQtDesktop&) = delete;

    POINT CursorPos() override;
    int LogPixelsX() override;
    int LogPixelsY() override;
    bool IconAdded(const KIconView& icon) override;
    void IconModified(const KIconView& icon) override;
    void IconRemoved(HWND hwnd, UINT id) override;
    void IconBalloon(const KBalloonView& balloon) override;
    void ShowPopup(KDesktopToken token, const KPopupRequest& request) override;
    void ShowMessageBox(KDesktopToken token, const KMessageBoxRequest& request) override;
    void ShowCommonDialog(KDesktopToken token, const KCommonDialogRequest& request) override;
    void CloseModal(KDesktopToken token) override;
    KStartResult StartProcess(const KProcessRequest& request) override;
    void OpenDocument(KDesktopToken token, const KOpenRequest& request) override;
    void DialogShown(const KDialogView& dialog) override;
    void DialogHidden(HWND dialog) override;
    void WindowTextChanged(HWND hwnd, const std::string& text) override;
    void WindowEnabledChanged(HWND hwnd, bool enabled) override;
    void WindowVisibleChanged(HWND hwnd, bool visible) override;
    void FocusChanged(HWND focus) override;
    void WindowDestroyed(HWND hwnd) override;
    void MenusChanged(HWND hwnd) override;

private:
    // An icon is shown either as a docked tray icon or as an item.
    struct Icon {
        Icon();
        ~Icon();
        HWND hwnd;
        UINT id = 0;
        HICON icon;
        std::string tip;
        std::unique_ptr<QSystemTrayIcon> tray;
        std::unique_ptr<KQtStatusItem> item;
    };

    // An icon that the desktop holds as the platform has it, shown as neither yet.
    static std::unique_ptr<Icon> NewIcon(const KIconView& view);
    std::unique_ptr<Icon> ShowAsItem(const KIconView& view);
    std::unique_ptr<Icon> ShowDocked(const KIconView& view);
    // The popup goes to the item whose host asked for it; false when none
    // takes it, with `at` where the desktop shows it then.
    bool PresentOnItem(KDesktopToken token, const KPopupRequest& request, POINT& at);
    // The modal thing of `token` is over: an item that mirrored it lets go.
    void ForgetOnItems(KDesktopToken token);

    static void Activated(HWND hwnd, UINT id, QSystemTrayIcon::ActivationReason reason);
    Icon* FindIcon(HWND hwnd, UINT id);
    // The widget a modal thing owned by `owner` stands over, if it is shown.
    QWidget* ParentFor(HWND owner) const;
    QWidget* WidgetOf(HWND hwnd) const;
    KQtDialog* FindDialog(HWND hwnd) const;
    void Open(KDesktopToken token, QWidget* widget);
    void Answer(KDesktopToken token, const KModalAnswer& answer);

    std::optional<QPoint> m_cursor; // read this turn of the loop
    KQtNotificationArea m_area;
    KQtLaunchFocus m_focus;
    KQtOpener m_opener;
    std::vector<std::unique_ptr<Icon>> m_icons;
    std::unordered_map<std::uint32_t, QPointer<QWidget>> m_modals;
    std::vector<std::unique_ptr<KQtDialog>> m_dialogs;
};
